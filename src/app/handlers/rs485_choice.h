#pragma once
// The RS-485 menu: how the port switches an RS-485 transceiver to sending.
// The operator's choice is stored and takes effect at the next connection;
// an open port keeps the mode it was opened with.

#include <QString>

#include "app/program.h"

class MainWindow;

// Stores the chosen mode under -rs485mode-, ticks it in the menu and says on
// status bar 1 that it applies from the next connection.
void on_rs485_mode(Program& program, const Event& event);

// Makes the RS-485 entries of `window`'s menu bar a choice with `mode`
// ticked.
void show_rs485_mode(MainWindow* window, const QString& mode);

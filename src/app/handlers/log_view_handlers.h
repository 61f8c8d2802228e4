#pragma once
// The log view window as the program opens and clears it.

#include "app/program.h"

// Opens, places and records the log view window when logviewmode is on.
void logview(Program& program);

// "Clear" from any window: empties the output area of the log view window
// that sent it, while logviewmode is on. The main window has no output area.
void on_clear(Program& program, const Event& event);

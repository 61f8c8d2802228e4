#pragma once
// The port-list refresh and the connect button.

#include <QStringList>

#include "app/program.h"

// `update_port`: the device names of the machine's serial ports, in the
// order the system lists them.
QStringList update_port();

// Update button: rescans the ports and gives the port box the new choices.
void on_update(Program& program, const Event& event);
// Connect button: connects or disconnects, then creates the master when the
// port is open.
void on_connect(Program& program, const Event& event);

#pragma once
// The port-list refresh and the connect button.

#include <QStringList>

#include "app/program.h"

// `update_port`: the device names of the machine's serial ports, in the
// order the system lists them.
// The first call after start_port_scan() takes that scan's list.
QStringList update_port();

// Lists the serial ports on a thread of its own, so that the list is ready
// when the window is built instead of holding up the start: the system's
// device scan takes some milliseconds, about what the window toolkit's own
// start takes, and the two run side by side.
void start_port_scan();

// Update button: rescans the ports and gives the port box the new choices.
void on_update(Program& program, const Event& event);
// Connect button: connects or disconnects, then creates the master when the
// port is open.
void on_connect(Program& program, const Event& event);

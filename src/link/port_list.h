#pragma once
// The machine's serial ports by device name (the text that opens the port).

#include <QStringList>

// `update_port`: the device names in the order the system lists them.
QStringList update_port();

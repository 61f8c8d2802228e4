#pragma once
// What the terminal of a serial device (a pseudo-terminal in the tests) is
// set to, as another program opening it would see it.

#include <termios.h>

#include <string>

// The device's terminal attributes; all zero when it cannot be opened.
termios line_attributes(const std::string& path);

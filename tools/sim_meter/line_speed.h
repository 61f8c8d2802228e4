#pragma once
// Line speeds as a terminal holds them: the meter compares the speed set on
// the tool's end of the pseudo-terminal with its own.

#include <termios.h>

#include <optional>

// The terminal's speed constant for `baud`; none for a rate that a terminal
// cannot be set to.
std::optional<speed_t> terminal_speed(int baud);

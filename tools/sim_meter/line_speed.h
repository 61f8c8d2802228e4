#pragma once
// Line speeds as a terminal holds them: the meter compares the speed set on
// the tool's end of the pseudo-terminal with its own.

#include <termios.h>

#include <optional>

// The terminal's speed constant for `baud`; none for a rate that a terminal
// cannot be set to.
std::optional<speed_t> terminal_speed(int baud);

// The rate of a terminal's speed constant; none for B0 or an unknown one.
std::optional<int> line_baud(speed_t speed);

// The bits that one byte occupies on a line with these terminal settings:
// start bit, data bits, parity bit if any, stop bits.
int bits_per_byte(const termios& settings);

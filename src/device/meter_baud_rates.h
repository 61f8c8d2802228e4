#pragma once
// The baud rates the meter is offered at: the choices of the window's baud
// box and the rates a bus scan tries when none are named.

#include <array>

inline constexpr std::array kMeterBaudRates = {4800, 9600, 19200, 57600, 115200};

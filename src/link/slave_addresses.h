#pragma once
// The addresses a Modbus slave answers at on a serial line: 0 is the
// broadcast, which no slave answers, and 248 to 255 are reserved.

inline constexpr int kFirstSlaveAddress = 1;
inline constexpr int kLastSlaveAddress = 247;

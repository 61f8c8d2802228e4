#pragma once
// The Modbus RTU frame check, for answers that the meter spoils on purpose.

#include <cstdint>
#include <vector>

std::uint16_t modbus_crc16(const std::vector<std::uint8_t>& bytes);

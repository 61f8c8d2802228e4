#pragma once
// The meter's holding registers as the tool uses them. Reads use function 3,
// writes function 6, one register per write.

#include <cstdint>

namespace reg {

constexpr int kDn = 3;                 // index into dn_type
constexpr int kFieldType = 26;         // index into field_type
constexpr int kCoeffKq = 28;           // Kq * 10000
constexpr int kCoeffKf = 31;           // Kf * 10000
constexpr int kSwVersion = 51;         // software version number
constexpr int kSerialNumber = 53;      // serial number
constexpr int kWriteEnable = 63;       // write-enable code, written ahead of each parameter write
constexpr int kFlowRate = 4112;        // float, 2 registers, high word first
constexpr int kFlowVelocity = 4114;    // float, 2 registers, high word first
constexpr int kVolumeInteger = 4120;   // int32, 2 registers, high word first
constexpr int kVolumeFraction = 4122;  // float, 2 registers, high word first

}  // namespace reg

// Default of the code the meter expects in register 63 before it accepts a
// parameter write. The settings store may override it (-writeenable-); the
// simulated meter uses the same default.
constexpr std::uint16_t PROGRAMM_WRITE_ENABLE = 0xA55A;

// Software versions above this number identify the software by name.
constexpr int PROGRAMM_SW_MIN_NUM = 10600;
constexpr const char* PROGRAMM_IDENT_SW = "Virdal-K";

// Coefficients are stored as value * 10000; the meter accepts 0..59999.
constexpr int kCoefficientScale = 10000;
constexpr int kCoefficientMax = 59999;

#pragma once
// The meter's holding registers and tables, as the meter's documentation
// gives them. The simulated meter keeps its own copy on purpose: it is the
// tool's independent peer, so that a wrong address or table entry on the
// tool's side shows as a failed test instead of being mirrored here.

#include <array>
#include <cstdint>

namespace meter_register {

constexpr int kDn = 3;                 // index into kDnMillimetres
constexpr int kFieldType = 26;         // index into the field types (kFieldTypeCount)
constexpr int kCoeffKq = 28;           // Kq times 10000
constexpr int kCoeffKf = 31;           // Kf times 10000
constexpr int kSwVersion = 51;         // software version number
constexpr int kSerialNumber = 53;      // serial number
constexpr int kWriteEnable = 63;       // write only: the code that allows the next parameter write
constexpr int kFlowRate = 4112;        // float, high word first
constexpr int kFlowVelocity = 4114;    // float, high word first
constexpr int kVolumeInteger = 4120;   // signed 32-bit, high word first
constexpr int kVolumeFraction = 4122;  // float, high word first

}  // namespace meter_register

// Nominal diameters in millimetres; register kDn holds the position (from 0).
inline constexpr std::array<int, 31> kDnMillimetres = {
    3,   4,   5,   6,   8,   10,  15,  20,  25,  32,  40,  50,  65,   80,   100, 125,
    150, 200, 250, 300, 350, 400, 450, 500, 600, 700, 800, 900, 1000, 1100, 1200};

// Field types Type1, Type2 and Type3; register kFieldType holds 0 to 2.
constexpr int kFieldTypeCount = 3;

// The write-enable code the meter expects in register kWriteEnable unless
// told another one (--write-enable).
constexpr std::uint16_t kDefaultWriteEnable = 0xA55A;

// The largest scaled coefficient (Kq, Kf times 10000) the meter stores.
constexpr std::uint16_t kCoefficientMax = 59999;

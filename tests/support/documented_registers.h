#pragma once
// The meter's holding registers and write-enable code as literal numbers,
// taken from the meter's documentation. Tests build their requests and their
// expectations from these, never from the tool's own register map: a test
// whose request and expected value both come from the tool's constants
// cannot see a wrong address in them.

#include <cstdint>

namespace documented {

constexpr int kDn = 3;
constexpr int kFieldType = 26;
constexpr int kCoeffKq = 28;
constexpr int kCoeffKf = 31;
constexpr int kSwVersion = 51;
constexpr int kSerialNumber = 53;
constexpr int kWriteEnable = 63;
constexpr int kFlowRate = 4112;
constexpr int kFlowVelocity = 4114;
constexpr int kVolumeInteger = 4120;
constexpr int kVolumeFraction = 4122;

// The code the meter expects in register 63 ahead of a parameter write.
constexpr std::uint16_t kWriteEnableCode = 0xA55A;
// The largest scaled coefficient (times 10000) the meter accepts.
constexpr int kCoefficientMax = 59999;

}  // namespace documented

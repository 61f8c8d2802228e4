#include "distinct_values.h"

#include "meter_registers.h"

namespace {

namespace reg = meter_register;

// A register's window: it holds first + (step / stride) % size. The windows do
// not overlap, and each stays valid for its register's kind.
struct Window {
  int address;
  std::uint16_t first;
  std::uint16_t size;
  std::uint32_t stride = 1;
};

constexpr std::uint16_t kVolumeLowFirst = 40000;
constexpr std::uint16_t kVolumeLowSize = 20000;
// The volume's integer part counts up once every this many reads, not at
// every read: a reader that takes the integer part, the fraction and the
// integer part again (three reads) to be sure that the two parts belong
// together then finds it steady in one of its first two tries, as it would
// on a meter whose total rolls over now and then.
constexpr std::uint32_t kReadsPerVolumeStep = 4;

constexpr Window kWindows[] = {
    {reg::kFieldType, 0, 3},  // 0-2, the whole table
    {reg::kDn, 3, 28},        // 3-30, DN indexes
    // The volume's integer part counts up by one every kReadsPerVolumeStep
    // reads: its high word (31-40) steps on when the low word (40000-59999)
    // starts over.
    {reg::kVolumeInteger, 31, 10, kReadsPerVolumeStep* kVolumeLowSize},
    {reg::kCoeffKq, 1000, 8000},          // 1000-8999: Kq 0.1 to 0.8999
    {reg::kCoeffKf, 9000, 7000},          // 9000-15999: Kf 0.9 to 1.5999
    {reg::kVolumeFraction, 0x3F00, 128},  // 16128-16255: floats from 0.5 to 1
    {reg::kFlowVelocity, 0x4000, 128},    // 16384-16511: floats from 2 to 4
    {reg::kFlowRate, 0x4380, 128},        // 17280-17407: floats from 256 to 512
    {reg::kSwVersion, 20000, 5000},
    {reg::kSerialNumber, 25000, 5000},
    {reg::kFlowRate + 1, 30000, 5000},  // low words: any, they only move the mantissa
    {reg::kFlowVelocity + 1, 35000, 5000},
    {reg::kVolumeInteger + 1, kVolumeLowFirst, kVolumeLowSize, kReadsPerVolumeStep},
    {reg::kVolumeFraction + 1, 60000, 5536},  // to 65535
};

}  // namespace

std::optional<std::uint16_t> DistinctValues::valueOf(int address) const {
  for (const Window& window : kWindows) {
    if (window.address == address) {
      return static_cast<std::uint16_t>(window.first + step_ / window.stride % window.size);
    }
  }
  return std::nullopt;
}

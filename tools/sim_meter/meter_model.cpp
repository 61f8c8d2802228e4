#include "meter_model.h"

#include <cmath>
#include <numbers>

namespace {
// Integration step: fine enough that the volume follows the wandering flow.
constexpr double kStepSeconds = 0.05;
}  // namespace

MeterModel::MeterModel(double flowSetPoint, double initialVolume, double volumePerSecond)
    : setPoint_(flowSetPoint),
      initialVolume_(initialVolume),
      volumePerSecond_(volumePerSecond),
      volume_(initialVolume) {}

double MeterModel::flowAt(double seconds) const {
  // Two slow waves of a few percent, like the turbulence a real meter shows.
  const double twoPi = 2.0 * std::numbers::pi;
  return setPoint_ * (1.0 + 0.03 * std::sin(twoPi * seconds / 5.3) +
                      0.01 * std::sin(twoPi * seconds / 1.7 + 1.0));
}

void MeterModel::advanceTo(double seconds) {
  if (volumePerSecond_ > 0.0) {
    // Computed from the start, not summed step by step, so that no rounding
    // piles up over a long run.
    if (seconds > time_) time_ = seconds;
    volume_ = initialVolume_ + volumePerSecond_ * time_;
    return;
  }
  while (time_ < seconds) {
    const double next = std::fmin(seconds, time_ + kStepSeconds);
    const double meanFlow = 0.5 * (flowAt(time_) + flowAt(next));
    volume_ += meanFlow * (next - time_) / 3600.0;
    time_ = next;
  }
}

double MeterModel::velocity(int dnMillimetres) const {
  const double diameter = dnMillimetres / 1000.0;
  const double area = std::numbers::pi * diameter * diameter / 4.0;
  return flow() / 3600.0 / area;
}

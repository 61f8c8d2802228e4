#include "device/value_figures.h"

#include <algorithm>
#include <cmath>

void ValueFiguresAccumulator::add(double value) {
  if (!std::isfinite(value)) return;
  min_ = count_ == 0 ? value : std::min(min_, value);
  max_ = count_ == 0 ? value : std::max(max_, value);
  sum_ += value;
  ++count_;
}

std::optional<ValueFigures> ValueFiguresAccumulator::figures() const {
  if (count_ == 0) return std::nullopt;
  // The mean never leaves [min, max], whatever the rounding of the sum.
  const double mean = std::clamp(sum_ / static_cast<double>(count_), min_, max_);
  return ValueFigures{min_, mean, max_, count_};
}

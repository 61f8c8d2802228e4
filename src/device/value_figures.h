#pragma once
// Minimum, mean and maximum of a run of measured values, taken as they come.

#include <optional>

struct ValueFigures {
  double min = 0;
  double mean = 0;
  double max = 0;
  long count = 0;
};

class ValueFiguresAccumulator {
 public:
  // A value that is not finite (a NaN or an infinity the meter sent) is left
  // out: it would make every figure meaningless.
  void add(double value);
  // None before a finite value came.
  std::optional<ValueFigures> figures() const;

 private:
  double min_ = 0;
  double max_ = 0;
  double sum_ = 0;
  long count_ = 0;
};

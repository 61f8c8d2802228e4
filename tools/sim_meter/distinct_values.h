#pragma once
// Register values for a soak run (--distinct-values): every readable register
// takes its 16-bit value from a window of its own, so that no two registers
// ever hold the same value, and all values move on after every read (the
// volume's integer part after every few reads). A value shown for the wrong
// register, or a stale one, then stands out.

#include <cstdint>
#include <optional>

class DistinctValues {
 public:
  // The value that readable register `address` holds now; none for others.
  std::optional<std::uint16_t> valueOf(int address) const;
  // Moves every register on to its next value.
  void advance() { ++step_; }

 private:
  std::uint32_t step_ = 0;
};

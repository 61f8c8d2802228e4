#pragma once
// One parameter write as a restore (and the command line's write) does it:
// the write enable, the value, then a read-back of what the meter holds.

#include <cstdint>
#include <optional>

#include "device/meter.h"
#include "result.h"

struct ParameterWrite {
  Parameter parameter;
  std::uint16_t before;   // the meter's value ahead of the write
  std::uint16_t written;  // the value sent

  // The value read back, or the failure; `valueSent` tells whether the
  // failure came after the value was acknowledged (only the read-back failed).
  std::optional<std::uint16_t> readBack;
  std::optional<Failure> failure;
  bool valueSent = false;
  // Which step failed when the value was not sent: the write-enable code or
  // the value.
  WriteStep failedAt = WriteStep::Value;

  bool matches() const { return readBack && *readBack == written; }
};

ParameterWrite write_and_read_back(Meter& meter, Parameter parameter, std::uint16_t before,
                                   std::uint16_t value);

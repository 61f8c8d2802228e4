#pragma once
// One parameter write as write and restore do it: the write enable, the
// value, then a read-back, never cut short by Ctrl-C or a closed reader
// (those are only looked at between writes).

#include <cstdint>
#include <optional>
#include <string>

#include "cli/meter_session.h"

struct ParameterWrite {
  Parameter parameter;
  std::uint16_t before;   // the meter's value ahead of the write
  std::uint16_t written;  // the value sent

  // The value read back, or the failure; `valueSent` tells whether the
  // failure came after the value was acknowledged (only the read-back failed).
  std::optional<std::uint16_t> readBack;
  std::optional<Failure> failure;
  bool valueSent = false;
  WriteStep failedAt = WriteStep::Value;  // which step failed, when the value was not sent

  bool matches() const { return readBack && *readBack == written; }
};

ParameterWrite write_and_read_back(Meter& meter, Parameter parameter, std::uint16_t before,
                                   std::uint16_t value);

// "kq 1 -> 0.57" (the meter's value before and after); on JSON output the
// object of the write. Reports a failure or a read-back that differs on
// standard error.
void report_write(MeterSession& session, const ParameterWrite& write);
// The failure of a write in plain words (see write_failure_cause).
std::string write_cause(MeterSession& session, const ParameterWrite& write);
nlohmann::ordered_json write_json(MeterSession& session, const ParameterWrite& write);

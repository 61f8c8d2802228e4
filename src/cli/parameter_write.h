#pragma once
// How write and restore report one parameter write (the library's
// write_and_read_back), which Ctrl-C or a closed reader never cut short
// (those are only looked at between writes).

#include <string>

#include "cli/meter_session.h"
#include "device/checked_write.h"

// "kq 1 -> 0.57" (the meter's value before and after); on JSON output the
// object of the write. Reports a failure or a read-back that differs on
// standard error.
void report_write(MeterSession& session, const ParameterWrite& write);
// The failure of a write in plain words (see write_failure_cause).
std::string write_cause(MeterSession& session, const ParameterWrite& write);
nlohmann::ordered_json write_json(MeterSession& session, const ParameterWrite& write);

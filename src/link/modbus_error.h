#pragma once
// The one place where libmodbus's errno values are read and become failures:
// every libmodbus call of the link layer whose failure is looked at goes
// through modbus_call(), which
// takes errno right after the call, before anything else can change it.

#include <cerrno>
#include <utility>

#include "result.h"

// What one libmodbus call gave back: its return value, and on failure (-1)
// the errno that it left.
struct ModbusOutcome {
  int rc = 0;
  int error = 0;
  bool failed() const { return rc == -1; }
};

template <typename Call>
ModbusOutcome modbus_call(Call&& call) {
  errno = 0;
  const int rc = std::forward<Call>(call)();
  return {rc, rc == -1 ? errno : 0};
}

// The failure for an errno value left by libmodbus or the system: the text is
// libmodbus's, an exception answer (codes 1 to 11) carries its code, and
// ETIMEDOUT marks a missing or incomplete answer.
Failure modbus_failure(int error);

// True after no complete answer in time, or an answer that was not
// understood: the rest of it, or a late answer, may still be coming.
bool answer_may_linger(int error);

// True for the errors of a line that is gone: a terminal hung up or
// unplugged, a connection closed by the other end.
bool line_gone(int error);

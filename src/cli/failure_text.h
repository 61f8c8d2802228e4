#pragma once
// A failed request in plain words, as the command line prints it: "timeout
// after 0.2 s" (the seconds as typed), "exception 2 (Illegal data
// address)", "port /dev/ttyUSB0 is gone ...", "a garbled answer (Invalid
// CRC): likely noise on the line, ...".

#include <string>

#include "device/request_rules.h"
#include "result.h"

// What the request went over: a serial port, or a network connection (to
// a gateway), whose end is told in the connection's own words.
enum class LineKind { SerialPort, Network };

std::string failure_cause(const Failure& failure, const std::string& timeoutText,
                          const std::string& lineName, LineKind lineKind);

// "timeout", "crc", "garbled", "exception", "port-gone" or "other", for
// machine output.
const char* failure_kind_name(FailureKind kind);

// The cause of a failed write. The meter answers the write-enable code with
// exception 3 (illegal data value) when the code is not the one it expects:
// that is said in plain words, pointing at --write-enable.
std::string write_failure_cause(const Failure& failure, WriteStep failedAt,
                                const std::string& cause);

#pragma once
// A value or a failure. Failures carry a text in plain words, what kind of
// failure it was and, for a Modbus exception answer, the exception code. The
// window and the command line choose from the kind how to word it.

#include <string>
#include <utility>
#include <variant>

enum class FailureKind {
  Other,      // input refused, anything not named below
  Timeout,    // no (complete) answer within the response timeout
  Crc,        // an answer whose frame check failed
  Garbled,    // an answer from another slave address, or one that does not fit the request
  Exception,  // the meter answered with a Modbus exception
  PortGone,   // the line itself is gone: hung up, unplugged, closed underneath
  // Why a serial port was not connected:
  BaudRateRefused,   // a baud rate the line cannot take
  FramingRefused,    // stop bits, data bits, parity or flow control the line cannot take
  NoPort,            // no port chosen
  PortInUse,         // another program holds the port
  PermissionDenied,  // the user may not open the port
  OpenFailed,        // the port did not open for another reason
  // Requests that never reached the meter's answer:
  NoMaster,     // a request on an open port that has no Modbus master
  ShortAnswer,  // an answer with another number of registers than asked for
  // The operator ended the wait for the answer (or for a quiet line) early.
  Stopped,
};

struct Failure {
  std::string text;
  int exceptionCode = 0;  // 0: not a Modbus exception (transport, timeout, input)
  FailureKind kind = FailureKind::Other;

  bool timedOut() const { return kind == FailureKind::Timeout; }
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  const T& value() const { return std::get<T>(state_); }
  T& value() { return std::get<T>(state_); }
  const Failure& failure() const { return std::get<Failure>(state_); }

 private:
  std::variant<T, Failure> state_;
};

struct Done {};
using Status = Result<Done>;
inline Status success() { return Done{}; }

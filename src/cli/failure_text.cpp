#include "cli/failure_text.h"

namespace {

// An answer that failed its CRC, or its slave address, length or function
// check, was most likely damaged on the way or collided with a second
// talker: the words send the technician to the wiring and the bus before
// the address setting.
constexpr const char* kGarbledAnswerCauses =
    "likely noise on the line, a second master, or another slave answering";

}  // namespace

std::string failure_cause(const Failure& failure, const std::string& timeoutText,
                          const std::string& lineName, LineKind lineKind) {
  switch (failure.kind) {
    case FailureKind::Timeout:
      return "timeout after " + timeoutText + " s";
    case FailureKind::Exception:
      return "exception " + std::to_string(failure.exceptionCode) + " (" + failure.text + ")";
    case FailureKind::Crc:
    case FailureKind::Garbled:
      return "a garbled answer (" + failure.text + "): " + kGarbledAnswerCauses;
    case FailureKind::PortGone:
      // Over a network the library's text says that the gateway closed the
      // connection.
      if (lineKind == LineKind::Network) return failure.text;
      return lineName + " is gone: the other end hung up or the adapter was unplugged";
    default:
      break;
  }
  return failure.text;
}

const char* failure_kind_name(FailureKind kind) {
  switch (kind) {
    case FailureKind::Timeout:
      return "timeout";
    case FailureKind::Crc:
      return "crc";
    case FailureKind::Garbled:
      return "garbled";
    case FailureKind::Exception:
      return "exception";
    case FailureKind::PortGone:
      return "port-gone";
    default:
      break;
  }
  return "other";
}

std::string write_failure_cause(const Failure& failure, WriteStep failedAt,
                                const std::string& cause) {
  if (failedAt == WriteStep::Enable && failure.kind == FailureKind::Exception &&
      failure.exceptionCode == 3)
    return "the meter refused the write-enable code: " + cause +
           "; give the meter's code with --write-enable CODE";
  return cause;
}

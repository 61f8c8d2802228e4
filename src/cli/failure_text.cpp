#include "cli/failure_text.h"

std::string failure_cause(const Failure& failure, const std::string& timeoutText,
                          const std::string& lineName) {
  switch (failure.kind) {
    case FailureKind::Timeout:
      return "timeout after " + timeoutText + " s";
    case FailureKind::Exception:
      return "exception " + std::to_string(failure.exceptionCode) + " (" + failure.text + ")";
    case FailureKind::Crc:
      return "the answer failed its CRC check (" + failure.text + ")";
    case FailureKind::PortGone:
      // Over TCP the library's text says that the gateway closed the connection.
      if (lineName.starts_with("the connection to")) return failure.text;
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

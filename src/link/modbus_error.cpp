#include "link/modbus_error.h"

#include <modbus.h>

#include "link/modbus_exception.h"

namespace {

// libmodbus maps the exception answers it knows onto MODBUS_ENOBASE + code;
// any other code becomes EMBBADEXC.
int exception_code_of(int error) {
  const int code = error - MODBUS_ENOBASE;
  return known_exception_code(code) ? code : 0;
}

}  // namespace

Failure modbus_failure(int error) {
  Failure failure;
  failure.text = modbus_strerror(error);
  failure.exceptionCode = exception_code_of(error);
  if (failure.exceptionCode != 0)
    failure.kind = FailureKind::Exception;
  else if (error == ETIMEDOUT)
    failure.kind = FailureKind::Timeout;
  else if (error == EMBBADCRC)
    failure.kind = FailureKind::Crc;
  // libmodbus checks an RTU answer's slave address before its CRC: a frame
  // whose first byte was garbled on the line fails as "not from requested
  // slave", and one garbled further on may fail its length or function
  // check. Either is as likely damage, or a second talker, as another
  // meter's answer.
  else if (error == EMBBADSLAVE || error == EMBBADDATA)
    failure.kind = FailureKind::Garbled;
  return failure;
}

bool answer_may_linger(int error) {
  switch (error) {
    case ETIMEDOUT:
    case EMBBADCRC:
    case EMBBADDATA:
    case EMBBADEXC:
    case EMBUNKEXC:
    case EMBBADSLAVE:
      return true;
    default:
      return false;
  }
}

bool line_gone(int error) {
  switch (error) {
    case EIO:
    case ENXIO:
    case ENODEV:
    case EBADF:
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case ESHUTDOWN:
      return true;
    default:
      return false;
  }
}

/*
 * Turns the opening of a raw answer into 0 or a libmodbus errno, testing the length before any
 * byte is looked at, then the slave, then the exception flag.
 */
#include "link/answer_head.h"

#include <modbus.h>

#include "link/modbus_exception.h"

namespace {

constexpr std::uint8_t kExceptionFlag = 0x80;
// function, exception code
constexpr int kExceptionPduLength = 2;

}  // namespace

int answer_head_error(int slave, std::uint8_t function, const std::uint8_t* answer, int length,
                      int headerLength) {
  // libmodbus hands back an answer from another slave with length 0.
  if (length <= 0 || headerLength < 1) return EMBBADSLAVE;
  if (length < headerLength + kExceptionPduLength) return EMBBADDATA;
  if (answer[headerLength - 1] != slave) return EMBBADSLAVE;
  const std::uint8_t* pdu = answer + headerLength;
  // A refused read, function 0x03, comes back as 0x83; code 2 then gives MODBUS_ENOBASE + 2.
  if (pdu[0] == (function | kExceptionFlag)) {
    const int code = pdu[1];
    return known_exception_code(code) ? MODBUS_ENOBASE + code : EMBBADEXC;
  }
  return 0;
}

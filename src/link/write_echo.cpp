#include "link/write_echo.h"

#include <modbus.h>

#include <algorithm>

#include "link/modbus_exception.h"

namespace {

constexpr std::uint8_t kWriteSingleRegister = MODBUS_FC_WRITE_SINGLE_REGISTER;
constexpr std::uint8_t kExceptionFlag = 0x80;
// function, address (2), value (2)
constexpr int kEchoPduLength = 5;
// function, exception code
constexpr int kExceptionPduLength = 2;

}  // namespace

WriteRequest write_request(int slave, int address, std::uint16_t value) {
  return {static_cast<std::uint8_t>(slave),        kWriteSingleRegister,
          static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF),
          static_cast<std::uint8_t>(value >> 8),   static_cast<std::uint8_t>(value & 0xFF)};
}

int write_echo_error(const WriteRequest& request, const std::uint8_t* answer, int length,
                     int headerLength, int checksumLength) {
  // libmodbus hands back an answer from another slave with length 0.
  if (length <= 0 || headerLength < 1) return EMBBADSLAVE;
  if (length < headerLength + kExceptionPduLength) return EMBBADDATA;
  if (answer[headerLength - 1] != request[0]) return EMBBADSLAVE;
  const std::uint8_t* pdu = answer + headerLength;
  if (pdu[0] == (kWriteSingleRegister | kExceptionFlag)) {
    const int code = pdu[1];
    return known_exception_code(code) ? MODBUS_ENOBASE + code : EMBBADEXC;
  }
  if (pdu[0] != kWriteSingleRegister || length != headerLength + kEchoPduLength + checksumLength)
    return EMBBADDATA;
  return std::equal(request.begin() + 1, request.end(), pdu) ? 0 : EMBBADDATA;
}

/*
 * Builds a single-register write as six bytes and later holds the answer against them: first its
 * head, through answer_head_error(), then the exact length, then the bytes.
 */
#include "link/write_echo.h"

#include <modbus.h>

#include <algorithm>

#include "link/answer_head.h"

namespace {

constexpr std::uint8_t kWriteSingleRegister = MODBUS_FC_WRITE_SINGLE_REGISTER;
// function, address (2), value (2)
constexpr int kEchoPduLength = 5;

}  // namespace

WriteRequest write_request(int slave, int address, std::uint16_t value) {
  return {static_cast<std::uint8_t>(slave),        kWriteSingleRegister,
          static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF),
          static_cast<std::uint8_t>(value >> 8),   static_cast<std::uint8_t>(value & 0xFF)};
}

int write_echo_error(const WriteRequest& request, const std::uint8_t* answer, int length,
                     int headerLength, int checksumLength) {
  if (const int error =
          answer_head_error(request[0], kWriteSingleRegister, answer, length, headerLength))
    return error;
  const std::uint8_t* pdu = answer + headerLength;
  // The exact length, 1 + 5 + 2 = 8 bytes in RTU, keeps the comparison below inside the PDU.
  if (pdu[0] != kWriteSingleRegister || length != headerLength + kEchoPduLength + checksumLength)
    return EMBBADDATA;
  // request[0], the slave, is left out because it belongs to the header.
  return std::equal(request.begin() + 1, request.end(), pdu) ? 0 : EMBBADDATA;
}

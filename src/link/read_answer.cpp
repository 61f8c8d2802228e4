#include "link/read_answer.h"

#include <modbus.h>

namespace {

constexpr std::uint8_t kReadHoldingRegisters = MODBUS_FC_READ_HOLDING_REGISTERS;
constexpr std::uint8_t kExceptionFlag = 0x80;
// function, exception code
constexpr int kExceptionPduLength = 2;
// function, byte count
constexpr int kReadPduHeadLength = 2;

}  // namespace

ReadRegistersRequest read_registers_request(int slave, int address, int count) {
  return {static_cast<std::uint8_t>(slave),        kReadHoldingRegisters,
          static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF),
          static_cast<std::uint8_t>(count >> 8),   static_cast<std::uint8_t>(count & 0xFF)};
}

int read_answer_error(int slave, int count, const std::uint8_t* answer, int length,
                      int headerLength, int checksumLength, std::vector<std::uint16_t>& values) {
  // libmodbus hands back an answer from another slave with length 0.
  if (length <= 0 || headerLength < 1) return EMBBADSLAVE;
  if (length < headerLength + kExceptionPduLength) return EMBBADDATA;
  if (answer[headerLength - 1] != slave) return EMBBADSLAVE;
  const std::uint8_t* pdu = answer + headerLength;
  if (pdu[0] == (kReadHoldingRegisters | kExceptionFlag)) {
    const int code = pdu[1];
    const bool known = code >= MODBUS_EXCEPTION_ILLEGAL_FUNCTION && code < MODBUS_EXCEPTION_MAX;
    return known ? MODBUS_ENOBASE + code : EMBBADEXC;
  }
  const int byteCount = 2 * count;
  if (pdu[0] != kReadHoldingRegisters || pdu[1] != byteCount ||
      length != headerLength + kReadPduHeadLength + byteCount + checksumLength)
    return EMBBADDATA;
  values.resize(static_cast<std::size_t>(count));
  const std::uint8_t* data = pdu + kReadPduHeadLength;
  for (int i = 0; i < count; ++i)
    values[static_cast<std::size_t>(i)] =
        static_cast<std::uint16_t>((data[2 * i] << 8) | data[2 * i + 1]);
  return 0;
}

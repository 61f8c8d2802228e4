/*
 * Builds the unframed request for a register read and checks the raw answer against the same slave
 * and count, decoding the registers only once every check has passed.
 */
#include "link/read_answer.h"

#include <modbus.h>

#include "link/answer_head.h"

namespace {

constexpr std::uint8_t kReadHoldingRegisters = MODBUS_FC_READ_HOLDING_REGISTERS;
// function, byte count
constexpr int kReadPduHeadLength = 2;

}  // namespace

ReadRegistersRequest read_registers_request(int slave, int address, int count) {
  // High byte first: address 300 (0x012C) goes out as 0x01, 0x2C.
  return {static_cast<std::uint8_t>(slave),        kReadHoldingRegisters,
          static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF),
          static_cast<std::uint8_t>(count >> 8),   static_cast<std::uint8_t>(count & 0xFF)};
}

int read_answer_error(int slave, int count, const std::uint8_t* answer, int length,
                      int headerLength, int checksumLength, std::vector<std::uint16_t>& values) {
  if (const int error =
          answer_head_error(slave, kReadHoldingRegisters, answer, length, headerLength))
    return error;
  const std::uint8_t* pdu = answer + headerLength;
  const int byteCount = 2 * count;
  // The length must match exactly: two registers with a 1-byte header and 2-byte checksum make 1 +
  // 2 + 4 + 2 = 9 bytes.
  if (pdu[0] != kReadHoldingRegisters || pdu[1] != byteCount ||
      length != headerLength + kReadPduHeadLength + byteCount + checksumLength)
    return EMBBADDATA;
  // Reached only after the checks, so a failed read leaves the caller's values untouched.
  values.resize(static_cast<std::size_t>(count));
  const std::uint8_t* data = pdu + kReadPduHeadLength;
  for (int i = 0; i < count; ++i)
    values[static_cast<std::size_t>(i)] =
        static_cast<std::uint16_t>((data[2 * i] << 8) | data[2 * i + 1]);
  return 0;
}

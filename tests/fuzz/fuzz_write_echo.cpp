// The check of a single-register write's answer: arbitrary answers, header
// lengths and checksum lengths must never be read out of bounds, and only an
// exact echo of the request confirms the write.
//
// Input: header length (two bytes, signed), checksum length (one byte, 0 to
// 2), the request's slave, address and value (five bytes), then the answer.
// The answer is copied into a buffer of exactly its length, so that
// AddressSanitizer sees any read past it.

#include <modbus.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "link/write_echo.h"

namespace {

constexpr std::size_t kFixedBytes = 8;

// Whether `answer` is, byte for byte, header ending with the slave address,
// the request's PDU, then the checksum.
bool is_exact_echo(const WriteRequest& request, const std::uint8_t* answer, int length,
                   int headerLength, int checksumLength) {
  if (headerLength < 1 || length != headerLength + 5 + checksumLength) return false;
  if (answer[headerLength - 1] != request[0]) return false;
  return std::memcmp(answer + headerLength, request.data() + 1, 5) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kFixedBytes) return 0;
  const int headerLength = static_cast<std::int16_t>(data[0] << 8 | data[1]);
  const int checksumLength = data[2] % 3;
  const WriteRequest request = write_request(data[3], data[4] << 8 | data[5],
                                             static_cast<std::uint16_t>(data[6] << 8 | data[7]));
  const std::size_t length = size - kFixedBytes;
  const auto answer = std::make_unique<std::uint8_t[]>(length);
  if (length > 0) std::memcpy(answer.get(), data + kFixedBytes, length);

  const int error = write_echo_error(request, answer.get(), static_cast<int>(length), headerLength,
                                     checksumLength);
  const bool exact =
      is_exact_echo(request, answer.get(), static_cast<int>(length), headerLength, checksumLength);
  if ((error == 0) != exact) {
    std::fprintf(stderr, "fuzz_write_echo: %s (error %d, header %d, checksum %d, length %zu)\n",
                 exact ? "an exact echo was refused" : "an answer that is no exact echo confirmed",
                 error, headerLength, checksumLength, length);
    std::abort();
  }
  // A refusal is one of the errors that libmodbus itself gives for answers.
  const bool known = error == 0 || error == EMBBADSLAVE || error == EMBBADDATA ||
                     error == EMBBADEXC ||
                     (error > MODBUS_ENOBASE && error < MODBUS_ENOBASE + MODBUS_EXCEPTION_MAX);
  if (!known) {
    std::fprintf(stderr, "fuzz_write_echo: unexpected error %d\n", error);
    std::abort();
  }
  return 0;
}

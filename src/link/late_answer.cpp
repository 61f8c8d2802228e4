/*
 * Collects answer bytes straight from the line's descriptor and takes a read-holding-registers
 * answer apart. take_arrived_answer() gathers chunks through read_more() until
 * read_answer_length() finds the frame complete, the bytes cannot be such an answer, or nothing
 * more comes in time. It returns whatever arrived, unchecked; read_answer_frame() is the step that
 * compares the CRC and extracts the values.
 */
#include "link/late_answer.h"

#include <modbus.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "link/line.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kReadHoldingRegisters = MODBUS_FC_READ_HOLDING_REGISTERS;
constexpr std::uint8_t kExceptionFlag = 0x80;
// slave, function, then the byte count (a read) or the code (an exception)
constexpr std::size_t kAnswerHeadLength = 3;
constexpr std::size_t kCrcLength = 2;

// Whether `start` is still too short to tell an answer's length from.
bool too_short_to_tell(std::span<const std::uint8_t> start) {
  // An exception has a fixed length, so two bytes settle it; a normal answer needs its third byte,
  // the byte count.
  return start.size() < 2 || (start[1] == kReadHoldingRegisters && start.size() < 3);
}

int poll_milliseconds(Clock::time_point until) {
  // Rounded up, so that a remaining 0.4 ms waits 1 ms instead of polling in a tight loop. The
  // floor of 0 matters because poll() takes a negative timeout as no limit; a past deadline still
  // picks up bytes already waiting.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

// Appends what `fd` holds once it has something, waiting until `until` at
// the latest; false when nothing came (or the line failed).
bool read_more(int fd, Clock::time_point until, std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, MODBUS_RTU_MAX_ADU_LENGTH> chunk{};
  while (true) {
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, poll_milliseconds(until));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (watch.revents & (POLLERR | POLLNVAL | POLLHUP))) return false;
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    // A descriptor reported ready can still have nothing to read; wait again while time is left.
    if (n < 0 && errno == EAGAIN) {
      if (Clock::now() >= until) return false;
      continue;
    }
    if (n <= 0) return false;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    return true;
  }
}

}  // namespace

std::uint16_t rtu_crc(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    // The low bit leaves first, so the polynomial is written in reversed bit order.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

std::optional<std::size_t> read_answer_length(std::span<const std::uint8_t> start) {
  if (too_short_to_tell(start)) return std::nullopt;
  if (start[1] == (kReadHoldingRegisters | kExceptionFlag)) return kAnswerHeadLength + kCrcLength;
  // Two registers give a byte count of 4 and a frame of 3 + 4 + 2 = 9 bytes.
  if (start[1] == kReadHoldingRegisters) return kAnswerHeadLength + start[2] + kCrcLength;
  return std::nullopt;
}

std::optional<ReadAnswerFrame> read_answer_frame(std::span<const std::uint8_t> bytes) {
  const auto length = read_answer_length(bytes);
  if (!length || bytes.size() < *length) return std::nullopt;
  const std::span<const std::uint8_t> body = bytes.first(*length - kCrcLength);
  // The CRC travels low byte first, the register values below high byte first.
  const std::uint16_t received =
      static_cast<std::uint16_t>(bytes[*length - 2] | (bytes[*length - 1] << 8));
  ReadAnswerFrame frame;
  frame.slave = bytes[0];
  // A mismatch does not reject the frame: it is returned with crcHolds false, for the caller to
  // judge.
  frame.crcHolds = rtu_crc(body) == received;
  if (bytes[1] & kExceptionFlag) {
    frame.exceptionCode = bytes[2];
    return frame;
  }
  // An odd byte count leaves its last byte out: a count of 3 gives one value.
  for (std::size_t i = kAnswerHeadLength; i + 1 < body.size(); i += 2)
    frame.values.push_back(static_cast<std::uint16_t>((body[i] << 8) | body[i + 1]));
  return frame;
}

std::vector<std::uint8_t> take_arrived_answer(const Line& line, Clock::time_point firstBy,
                                              Clock::time_point until) {
  std::vector<std::uint8_t> bytes;
  if (!line.isOpen() || !line.context()) return bytes;
  const int fd = modbus_get_socket(line.context());
  // `firstBy` limits the wait for the first bytes, `until` the wait for the rest.
  if (!read_more(fd, firstBy, bytes)) return bytes;
  while (true) {
    const auto length = read_answer_length(bytes);
    if (!length && !too_short_to_tell(bytes)) return bytes;  // no answer: noise
    // May hold more than the frame, as a chunk is taken whole; read_answer_frame() looks only at
    // the frame's own length.
    if (length && bytes.size() >= *length) return bytes;
    if (!read_more(fd, until, bytes)) return bytes;
  }
}

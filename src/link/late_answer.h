#pragma once
// Answers that come when no request of their slave waits for them: on a
// serial line, the answer to a request that timed out arrives during a later
// request, or between two. Such bytes are taken apart by their content alone
// (slave, function, length, CRC), never by when they came, so that a bus scan
// can tell which of its earlier probes they answer instead of blaming the
// probe under way.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class Line;

// The CRC of a Modbus RTU frame over `bytes` (the slave and the PDU); on the
// line its low byte goes first.
std::uint16_t rtu_crc(std::span<const std::uint8_t> bytes);

// The length of the whole frame of an answer to a read of holding registers
// (function 3) or of its exception answer that begins with `start`; none
// while `start` is too short to tell, or when it begins no such answer.
std::optional<std::size_t> read_answer_length(std::span<const std::uint8_t> start);

// A read's answer (function 3) or its exception answer, as it came.
struct ReadAnswerFrame {
  int slave = 0;
  std::vector<std::uint16_t> values;  // a normal answer
  int exceptionCode = 0;              // an exception answer: its code
  bool crcHolds = false;
};

// The answer frame at the start of `bytes`, when they begin with a whole one.
std::optional<ReadAnswerFrame> read_answer_frame(std::span<const std::uint8_t> bytes);

// Takes what has arrived on the open serial line, waiting for a first byte
// until `firstBy` (not at all when that has passed). When that is the
// beginning of a read's answer, waits for the rest of it until `until` at the
// latest. Reads nothing of a line that is not open.
std::vector<std::uint8_t> take_arrived_answer(const Line& line,
                                              std::chrono::steady_clock::time_point firstBy,
                                              std::chrono::steady_clock::time_point until);

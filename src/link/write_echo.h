#pragma once
// The check of a single-register write's answer, received raw. libmodbus
// checks an RTU answer's CRC, but neither that the echo repeats the request
// nor, over TCP, the answer's transaction id; this checks the echo byte for
// byte, so an echo of another write cannot confirm this one. Over TCP an echo
// of an identical earlier write still would.

#include <array>
#include <cstdint>

// The request of function 6 without framing: slave (unit id), function,
// address (high, low), value (high, low).
using WriteRequest = std::array<std::uint8_t, 6>;

WriteRequest write_request(int slave, int address, std::uint16_t value);

// What the answer says about the write: 0 when it echoes the request,
// otherwise the errno that libmodbus gives for such an answer. `answer` is
// the whole frame as libmodbus received it: `headerLength` bytes of header
// (the slave address alone in RTU, the MBAP header in TCP) ending with the
// slave address, the PDU, then `checksumLength` bytes of CRC (RTU) or none.
int write_echo_error(const WriteRequest& request, const std::uint8_t* answer, int length,
                     int headerLength, int checksumLength);

#pragma once
// The check of a read's answer when the master receives it raw (on a serial
// line, where it must look at the line between sending and receiving).
// libmodbus has checked the CRC; this checks what its own read would check:
// the slave, an exception, the function and the register count.

#include <cstdint>
#include <vector>

// The request of function 3 without framing: slave, function, address (high,
// low), count (high, low).
using ReadRegistersRequest = std::vector<std::uint8_t>;

ReadRegistersRequest read_registers_request(int slave, int address, int count);

// 0 when `answer` (the whole frame as libmodbus received it: `headerLength`
// bytes of header ending with the slave address, the PDU, then
// `checksumLength` bytes of CRC) answers a read of `count` registers from
// `slave`, otherwise the errno that libmodbus gives for such an answer. On 0
// the registers are in `values`.
int read_answer_error(int slave, int count, const std::uint8_t* answer, int length,
                      int headerLength, int checksumLength, std::vector<std::uint16_t>& values);

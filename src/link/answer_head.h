#pragma once
// The first checks of an answer that the master receives raw, shared by the
// read's and the write's own checks: that an answer came, from the slave
// asked, with at least a function and one byte, and whether it is an
// exception answer to the function asked.

#include <cstdint>

// 0 when `answer` (the whole frame as libmodbus received it: `headerLength`
// bytes of header ending with the slave address, then the PDU) is from
// `slave` and is no exception answer to `function`; otherwise the errno that
// libmodbus gives for such an answer (another slave, too short, or the
// exception with its code).
int answer_head_error(int slave, std::uint8_t function, const std::uint8_t* answer, int length,
                      int headerLength);

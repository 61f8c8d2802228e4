#pragma once
// A Modbus RTU request as the simulated meter receives it, and its line in the
// request log.

#include <cstdint>
#include <string>

struct Request {
  int slave = 0;
  int function = 0;
  int address = 0;  // functions 1 to 6 only
  int operand = 0;  // count for functions 1 to 4, value for 5 and 6

  // Reads the fields from an RTU frame of at least `length` bytes.
  static Request fromFrame(const std::uint8_t* frame, int length);

  bool isRead() const { return function >= 1 && function <= 4; }
  bool isSingleWrite() const { return function == 5 || function == 6; }
  // The registers the request touches, for fault scopes: [address, address + count).
  int registerCount() const { return isRead() ? operand : isSingleWrite() ? 1 : 0; }

  // "slave=1 function=3 address=4112 count=2", "slave=1 function=6 address=63
  // value=42330" or, for other functions, "slave=1 function=16".
  std::string logLine() const;
};

/*
 * Decodes frame bytes into request fields and prints them for the log, leaving address and operand
 * at 0 for functions other than 1 to 6.
 */
#include "request.h"

Request Request::fromFrame(const std::uint8_t* frame, int length) {
  Request request;
  if (length >= 2) {
    request.slave = frame[0];
    request.function = frame[1];
  }
  // High byte first: 0x10 0x10 is address 4112. A shorter frame keeps the zeros.
  if (length >= 6 && (request.isRead() || request.isSingleWrite())) {
    request.address = (frame[2] << 8) | frame[3];
    request.operand = (frame[4] << 8) | frame[5];
  }
  return request;
}

std::string Request::logLine() const {
  std::string line = "slave=" + std::to_string(slave) + " function=" + std::to_string(function);
  if (isRead()) {
    line += " address=" + std::to_string(address) + " count=" + std::to_string(operand);
  } else if (isSingleWrite()) {
    line += " address=" + std::to_string(address) + " value=" + std::to_string(operand);
  }
  return line;
}

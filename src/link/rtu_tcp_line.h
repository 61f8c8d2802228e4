#pragma once
// Modbus RTU over a plain TCP connection, as a serial device server in raw
// mode carries it: the RTU frames pass through the connection unchanged, CRC
// included, with no Modbus TCP header. The line relays bytes between the
// connection and a pseudo-terminal pair of its own, and hands libmodbus's
// RTU backend the pseudo-terminal as its serial port; the tool frames
// nothing itself. Every rule of a serial line applies (see modbus_master.h).
//
// The relay runs on a thread of its own from the open to the close, and
// only copies bytes. When the server closes the connection the relay hangs
// up the pseudo-terminal, so that the next request fails at once as a line
// that is gone (with the connection's own error) instead of timing out.

#include <modbus.h>

#include <chrono>
#include <memory>
#include <string>

#include "link/line.h"
#include "link/tcp_line.h"
#include "result.h"

class RtuTcpLine : public Line {
 public:
  RtuTcpLine();
  ~RtuTcpLine() override;
  RtuTcpLine(const RtuTcpLine&) = delete;
  RtuTcpLine& operator=(const RtuTcpLine&) = delete;

  // Connects within `timeout`; fails with the texts of a Modbus TCP connect
  // (tcp_line.h): no answer in time, host not found, connection refused.
  Status open(const TcpAddress& address, std::chrono::microseconds timeout);
  // Waits out what may be left of a late answer (quiet_line.h), then closes
  // the context, stops the relay and closes the connection. Safe to call
  // twice and on a line that is not open.
  void close();

  bool isOpen() const override { return ctx_ != nullptr; }
  modbus_t* context() const override { return ctx_; }
  Framing framing() const override { return Framing::Rtu; }
  std::string name() const override { return name_; }
  // The device server sets its serial line's rate, which the tool does not
  // know: one character is taken at the tool's default rate. The silence
  // that ends a garbled answer never counts for less than a USB adapter's
  // latency anyway (modbus_master.cpp), which covers the usual rates.
  std::chrono::microseconds characterTime() const override;
  bool overNetwork() const override { return true; }
  // The connection's error once the server closed it (ECONNRESET for an
  // orderly close, as libmodbus reports one over Modbus TCP); 0 before.
  int endError() const override;

 private:
  class Relay;

  std::unique_ptr<Relay> relay_;
  int terminalHold_ = -1;  // the pseudo-terminal's tool end, held open while the line is
  modbus_t* ctx_ = nullptr;
  std::string name_;
};

#pragma once
// The open line of one command: a serial port, a Modbus TCP connection or
// RTU frames over TCP, with the Modbus master on it (response timeout and
// trace as the options say).

#include <chrono>
#include <memory>
#include <string>

#include "cli/failure_text.h"
#include "cli/invocation.h"
#include "link/modbus_master.h"
#include "link/rtu_tcp_line.h"
#include "link/serial_port.h"
#include "link/tcp_line.h"
#include "result.h"

class MeterLine {
 public:
  // Opens the port at `baud` (serial) or connects (TCP, RTU over TCP).
  static Result<std::unique_ptr<MeterLine>> open(const LineOptions& options, int baud, bool trace);
  MeterLine() = default;
  MeterLine(const MeterLine&) = delete;
  MeterLine& operator=(const MeterLine&) = delete;

  ModbusMaster& master() { return *master_; }
  // The serial port, or none over a network connection.
  SerialPort* serialPort() { return serial_.get(); }
  // "port /dev/ttyUSB0" or "the connection to 10.0.0.5:502", for messages.
  const std::string& name() const { return name_; }
  LineKind kind() const { return serial_ ? LineKind::SerialPort : LineKind::Network; }

 private:
  std::unique_ptr<SerialPort> serial_;
  std::unique_ptr<TcpLine> tcp_;
  std::unique_ptr<RtuTcpLine> rtuTcp_;
  std::unique_ptr<ModbusMaster> master_;
  std::string name_;
};

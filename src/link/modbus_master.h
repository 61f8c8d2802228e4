#pragma once
// The Modbus RTU master `master` bound to the open line of `ser`. It sets the
// response timeout, the traffic trace and the slave on the line's libmodbus
// context and never closes the line itself. Includes no widget header.
//
// libmodbus takes the first complete frame with the right slave, function
// and register count as the answer, and checks nothing of a single-register
// write's echo. A late answer to a request that timed out would therefore be
// taken as the answer to the next one. So the line is flushed before every
// request; after a timeout or an answer that was not understood it is read
// until it has been quiet for one response timeout (at most three response
// timeouts in all, so that a babbling line cannot hang the tool) and flushed
// again; and a write's echo is compared with the request byte for byte.

#include <modbus.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "result.h"

class SerialPort;

class ModbusMaster {
 public:
  // A new master on the open port `ser`, with a response timeout of five
  // seconds and the trace off; fails when the port is not open.
  static Result<std::unique_ptr<ModbusMaster>> create(SerialPort& ser);
  ~ModbusMaster();
  ModbusMaster(const ModbusMaster&) = delete;
  ModbusMaster& operator=(const ModbusMaster&) = delete;

  // Whole seconds, at least 1.
  Status setResponseTimeout(int seconds);
  int responseTimeout() const { return timeoutSeconds_; }
  // libmodbus's trace of every frame sent and received, on standard output.
  void setVerbose(bool on);
  // Forgets the line; later requests fail. Safe to call twice.
  void close();
  bool isClosed() const;

  // Function 3. A late or garbled answer to an earlier request is never
  // taken as the answer to this one.
  Result<std::vector<std::uint16_t>> readHoldingRegisters(int slave, int address, int count);
  // Function 6; returns when the slave has echoed this very write.
  Status writeSingleRegister(int slave, int address, std::uint16_t value);

 private:
  explicit ModbusMaster(SerialPort& ser);
  Result<modbus_t*> line() const;
  Status prepare(modbus_t* ctx, int slave);
  Failure fail(modbus_t* ctx, int error);
  void drain(modbus_t* ctx);
  void flushQuietly(modbus_t* ctx);

  SerialPort* ser_;
  int timeoutSeconds_ = 5;
  bool verbose_ = false;
  bool closed_ = false;
};

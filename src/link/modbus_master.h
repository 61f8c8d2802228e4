#pragma once
// The Modbus RTU master `master` bound to the open line of `ser`. It sets the
// response timeout, the traffic trace and the slave on the line's libmodbus
// context and never closes the line itself. Includes no widget header.

#include <cstdint>
#include <memory>
#include <vector>

#include "result.h"

class SerialPort;

class ModbusMaster {
 public:
  // A new master on the open port `ser`; fails with a Modbus error text.
  static Result<std::unique_ptr<ModbusMaster>> create(SerialPort& ser);
  ~ModbusMaster();

  Status setResponseTimeout(int seconds);
  void setVerbose(bool on);
  // Forgets the line; later requests fail. Safe to call twice.
  void close();
  bool isClosed() const;

  // Function 3. A late or garbled answer to an earlier request is never
  // taken as the answer to this one.
  Result<std::vector<std::uint16_t>> readHoldingRegisters(int slave, int address, int count);
  // Function 6; returns when the slave has confirmed the write.
  Status writeSingleRegister(int slave, int address, std::uint16_t value);

 private:
  explicit ModbusMaster(SerialPort& ser);
  SerialPort* ser_;
  int timeoutSeconds_ = 5;
};

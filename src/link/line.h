#pragma once
// An open line to the meter, through which the Modbus master sends its
// requests: a serial port (Modbus RTU) or a TCP connection to a gateway
// (Modbus TCP). Each holds one libmodbus context while it is open.

#include <modbus.h>

#include <string>

class Line {
 public:
  enum class Framing { Rtu, Tcp };

  virtual ~Line() = default;

  virtual bool isOpen() const = 0;
  // The libmodbus context of the open line, or nullptr.
  virtual modbus_t* context() const = 0;
  virtual Framing framing() const = 0;
  // The port's device name or the gateway's address, as failure texts name it.
  virtual std::string name() const = 0;
};

#pragma once
// An open line to the meter, through which the Modbus master sends its
// requests: a serial port (Modbus RTU), a TCP connection to a gateway
// (Modbus TCP), or RTU frames relayed over a TCP connection to a serial
// device server. Each holds one libmodbus context while it is open.

#include <modbus.h>

#include <chrono>
#include <string>

#include "link/line_wait.h"
#include "link/quiet_line.h"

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
  // The time one character takes on the line; zero where the transport
  // frames the answers itself (TCP).
  virtual std::chrono::microseconds characterTime() const = 0;
  // The line's rate in baud; zero where it has none (TCP).
  virtual int baudRate() const { return 0; }

  // Who waits when the line waits for bytes; none (the default) blocks in
  // poll(2). The waiter must outlive its use by the line.
  void setWaiter(LineWaiter* waiter) { waiter_ = waiter; }
  WaitEnd waitReadable(int fd, const WaitPurpose& purpose) {
    return waiter_ ? waiter_->waitReadable(fd, purpose) : poll_readable(fd, purpose.until);
  }
  // Whether the line reaches the meter through a network connection (a
  // Modbus TCP gateway, or a serial device server that carries RTU frames):
  // a line that is gone is then a connection that the other end closed.
  virtual bool overNetwork() const { return framing() == Framing::Tcp; }
  // The error that ended the line, where the line knows it better than the
  // call that found it gone (a relay that saw its connection close); 0
  // otherwise.
  virtual int endError() const { return 0; }

  // Whether the line may still carry an answer that nobody waits for. It
  // belongs to the line, not to a master: a new master on the same open line
  // (the window's next connection, a bus scan's next probe) inherits it.
  QuietLine& quiet() { return quiet_; }

 private:
  QuietLine quiet_;
  LineWaiter* waiter_ = nullptr;
};

#pragma once
// The rules every device request follows, without any window: the connection
// guard, the requests of one handler to one slave, and the write-enable
// sequence ahead of a parameter write.

#include <cstdint>
#include <vector>

#include "result.h"

class SerialPort;
class ModbusMaster;

// A handler may talk to the meter only while the port object exists and is
// open. The connection flag and the master are deliberately not consulted: the
// port is what the line actually is.
bool connection_guard(const SerialPort* ser);

// The step of a parameter write that failed: the write-enable code or the
// value itself.
enum class WriteStep { Enable, Value };

// The requests of one handler: all to one slave, through the master of the
// open port. A missing master fails each request instead of being used.
class MeterRequests {
 public:
  MeterRequests(ModbusMaster* master, int slave, std::uint16_t writeEnableCode);

  int slave() const { return slave_; }

  // Function 3: `count` holding registers from `address`, in register order.
  Result<std::vector<std::uint16_t>> read(int address, int count);

  // The write-enable code to the write-enable register, then the value to the
  // parameter's register, nothing between. When the enable is not confirmed
  // the parameter is not sent. The caller checks the value before calling, so
  // a value that may not be sent never costs a write enable.
  // `failedAt`, when given, tells which step failed.
  Status writeParameter(int address, std::uint16_t value, WriteStep* failedAt = nullptr);

  // The two steps on their own: the write-enable code to its register, and
  // function 6 to any register (a raw write without unlock).
  Status enableWrite();
  Status writeRegister(int address, std::uint16_t value);

 private:
  ModbusMaster* master_;
  int slave_;
  std::uint16_t writeEnableCode_;
};

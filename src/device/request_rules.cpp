/*
 * Sends register reads and writes for one slave through a Modbus master, and reports problems as a
 * Failure. A parameter write runs as two register writes, where the second is sent only after the
 * first succeeds. Both go through writeRegister(), which, like read(), checks for a missing master
 * before using it.
 */
#include "device/request_rules.h"

#include "device/register_map.h"
#include "link/modbus_master.h"
#include "link/serial_port.h"

// The null test comes first, so isOpen() is not called without a port.
bool connection_guard(const SerialPort* ser) { return ser && ser->isOpen(); }

MeterRequests::MeterRequests(ModbusMaster* master, int slave, std::uint16_t writeEnableCode)
    : master_(master), slave_(slave), writeEnableCode_(writeEnableCode) {}

Result<std::vector<std::uint16_t>> MeterRequests::read(int address, int count) {
  if (!master_) return Failure{"no Modbus master on the open port", 0, FailureKind::NoMaster};
  auto values = master_->readHoldingRegisters(slave_, address, count);
  // The decodings index the words; a short answer must not reach them.
  if (values && values.value().size() != static_cast<std::size_t>(count))
    return Failure{"the answer holds another number of registers than asked for", 0,
                   FailureKind::ShortAnswer};
  return values;
}

Status MeterRequests::writeParameter(int address, std::uint16_t value, WriteStep* failedAt) {
  if (auto enabled = enableWrite(); !enabled) {
    if (failedAt) *failedAt = WriteStep::Enable;
    return enabled;
  }
  // Set before the value is sent, so after a successful write it also holds Value; it means
  // something only when the returned status is a failure.
  if (failedAt) *failedAt = WriteStep::Value;
  return writeRegister(address, value);
}

Status MeterRequests::enableWrite() { return writeRegister(reg::kWriteEnable, writeEnableCode_); }

Status MeterRequests::writeRegister(int address, std::uint16_t value) {
  if (!master_) return Failure{"no Modbus master on the open port", 0, FailureKind::NoMaster};
  return master_->writeSingleRegister(slave_, address, value);
}

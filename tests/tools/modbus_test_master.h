#pragma once
// The tests' own Modbus master: plain libmodbus calls on the simulated meter's
// port (RTU) or address (TCP), independent of the tool's master.

#include <modbus.h>

#include <QString>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

class ModbusTestMaster {
 public:
  explicit ModbusTestMaster(const QString& port, int slave = 1, int timeoutMs = 300,
                            int baud = 19200) {
    context_ = modbus_new_rtu(port.toLocal8Bit().constData(), baud, 'N', 8, 1);
    connect(slave, timeoutMs);
  }
  // A Modbus TCP master; the slave is the unit id.
  struct TcpAddress {
    QString text;  // "HOST:PORT"
  };
  explicit ModbusTestMaster(const TcpAddress& address, int slave = 1, int timeoutMs = 300) {
    const qsizetype colon = address.text.lastIndexOf(':');
    context_ = modbus_new_tcp(address.text.left(colon).toLocal8Bit().constData(),
                              address.text.mid(colon + 1).toInt());
    connect(slave, timeoutMs);
  }
  ~ModbusTestMaster() {
    if (context_ == nullptr) return;
    if (connected_) modbus_close(context_);
    modbus_free(context_);
  }
  ModbusTestMaster(const ModbusTestMaster&) = delete;
  ModbusTestMaster& operator=(const ModbusTestMaster&) = delete;

  bool isConnected() const { return connected_; }
  modbus_t* context() { return context_; }

  void setTimeout(int milliseconds) {
    modbus_set_response_timeout(context_, milliseconds / 1000, (milliseconds % 1000) * 1000);
  }
  void setSlave(int slave) { modbus_set_slave(context_, slave); }

  std::optional<std::vector<uint16_t>> read(int address, int count) {
    std::vector<uint16_t> values(count > 0 ? count : 1);
    if (modbus_read_registers(context_, address, count, values.data()) != count) {
      error_ = errno;
      return std::nullopt;
    }
    return values;
  }
  bool write(int address, int value) {
    if (modbus_write_register(context_, address, value) != 1) {
      error_ = errno;
      return false;
    }
    return true;
  }

  // errno of the last failed call; for an exception answer MODBUS_ENOBASE + code.
  int lastError() const { return error_; }
  QString lastErrorText() const { return modbus_strerror(error_); }
  // The exception code of the last failure, 0 when it was no exception answer.
  int lastException() const {
    const int code = error_ - MODBUS_ENOBASE;
    return code >= 1 && code < MODBUS_EXCEPTION_MAX ? code : 0;
  }

 private:
  void connect(int slave, int timeoutMs) {
    if (context_ == nullptr) return;
    modbus_set_slave(context_, slave);
    setTimeout(timeoutMs);
    connected_ = modbus_connect(context_) == 0;
    if (!connected_) error_ = errno;
  }

  modbus_t* context_ = nullptr;
  bool connected_ = false;
  int error_ = 0;
};

inline float words_to_float(uint16_t high, uint16_t low) {
  return std::bit_cast<float>((uint32_t(high) << 16) | low);
}

inline int32_t words_to_int32(uint16_t high, uint16_t low) {
  return static_cast<int32_t>((uint32_t(high) << 16) | low);
}

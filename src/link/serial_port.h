#pragma once
// A serial port: the six line settings and the open line. At each open it
// claims the device (see port_lock.h), then creates and connects a fresh
// libmodbus RTU context (libmodbus fixes the framing when the context is
// created and opens the device itself).

#include <modbus.h>

#include <chrono>
#include <string>
#include <string_view>

#include "link/line.h"
#include "link/port_lock.h"
#include "link/rs485_direction.h"
#include "result.h"

// The line settings as they come from the main window and the settings
// store, before any check.
struct LineSettingsInput {
  std::string baudRate;  // the baud box's text
  std::string port;      // the port box's text
  std::string stopbits;  // from -serstopbits-
  std::string bytesize;  // from -serbytesize-
  std::string parity;    // from -serparity-
  std::string xonxoff;   // from -serxonxoff-
};

// The bits one character takes on the line: the start bit, the data bits,
// the parity bit unless parity is 'N', and the stop bits.
constexpr int bits_per_character(int dataBits, char parity, int stopBits) {
  return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits;
}

// Checked line settings, as handed to libmodbus and the terminal.
struct LineSettings {
  int baudRate = 19200;
  std::string port;
  int dataBits = 8;
  char parity = 'N';
  int stopBits = 1;
  bool xonxoff = false;

  int bitsPerCharacter() const { return bits_per_character(dataBits, parity, stopBits); }
};

// Checks every setting; the first one the line cannot take gives the
// failure. libmodbus itself would turn an unknown baud rate into 9600 and
// any data bits but 5 to 7 into 8 without a word, so nothing unchecked
// reaches it.
Result<LineSettings> check_line_settings(const LineSettingsInput& input);

// The baud rate alone, as check_line_settings checks it first: a rate that
// libmodbus sets on a Linux line.
Result<int> check_baud_rate(std::string_view text);

class SerialPort : public Line {
 public:
  SerialPort() = default;
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Checks and keeps the settings for the next open; the port must be
  // closed. A refused setting leaves the kept settings as they were.
  Status configure(const LineSettingsInput& input);
  const LineSettings& settings() const { return settings_; }
  // How the next open drives an RS-485 transceiver (off by default); the
  // port must be closed. A port that refuses it fails the open.
  Status setRs485Direction(const Rs485Direction& direction);
  const Rs485Direction& rs485Direction() const { return rs485_; }

  // Fails with a text that names the cause: no such port, permission denied
  // (and the group that would cure it), in use by another program.
  Status open();
  // Sets another rate on the open port, keeping the port and its claim (a
  // bus scan tries every rate at an address in turn). Bytes received at the
  // old rate are dropped.
  Status setBaudRate(int baud);
  // Waits out what may be left of a late answer (see quiet_line.h), for one
  // response timeout at most, throws away what the line holds and gives the
  // port back, so that the next program or connection on it starts on a
  // clean line. A waiter that stops the wait only shortens it: the port is
  // closed all the same. Safe to call twice and on a port that is not open.
  Status close();

  bool isOpen() const override;
  modbus_t* context() const override { return ctx_; }
  Framing framing() const override { return Framing::Rtu; }
  std::string name() const override { return settings_.port; }
  std::chrono::microseconds characterTime() const override;
  int baudRate() const override { return settings_.baudRate; }

 private:
  LineSettings settings_;
  PortLock lock_;
  Rs485Direction rs485_;
  Rs485Control rs485Control_;
  modbus_t* ctx_ = nullptr;
};

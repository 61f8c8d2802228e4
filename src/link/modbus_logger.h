#pragma once
// The Modbus layer's logger: one logger with output handlers. Records go
// to standard output through the console handler set up by
// setup_console_logger(); with no handler attached, records are dropped.

#include <string>
#include <string_view>
#include <vector>

class ModbusLogger {
 public:
  // The one Modbus layer logger of the process.
  static ModbusLogger& get();

  int handlerCount() const;
  void info(std::string_view message);
  // The record "%s- Code=%d": the error text, "- Code=", the exception code.
  void error(std::string_view text, int code);

  // For tests: detach every handler.
  void resetForTest();

 private:
  friend ModbusLogger& setup_console_logger(std::string_view format);
  void publish(std::string_view message);

  // One record format per attached console handler.
  std::vector<std::string> handlerFormats_;
};

// Attaches a console handler with the given record format ("%(message)s"
// shows the message alone) and returns the logger to use.
ModbusLogger& setup_console_logger(std::string_view format);

// A record's line under a format: "%(message)s" stands for the message and
// "%%" for one percent sign; everything else is kept as written.
std::string format_record(std::string_view format, std::string_view message);

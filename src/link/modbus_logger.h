#pragma once
// The Modbus layer's logger: a named logger with output handlers. Records go
// to standard output through the console handler set up by
// setup_console_logger(); with no handler attached, records are dropped.

#include <string>
#include <string_view>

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
  std::string format_;
  int handlers_ = 0;
};

// Attaches a console handler with the given record format ("%(message)s"
// shows the message alone) and returns the logger to use.
ModbusLogger& setup_console_logger(std::string_view format);

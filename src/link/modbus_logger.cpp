/*
 * Prints each log message to the console once per stored format, from a single process-wide list
 * that setup_console_logger() extends and publish() walks.
 */
#include "link/modbus_logger.h"

#include <cstdio>

#include "link/console.h"

ModbusLogger& ModbusLogger::get() {
  static ModbusLogger logger;
  return logger;
}

int ModbusLogger::handlerCount() const { return static_cast<int>(handlerFormats_.size()); }

void ModbusLogger::info(std::string_view message) { publish(message); }

void ModbusLogger::error(std::string_view text, int code) {
  // The copy supplies the terminating null that %s needs and a string_view may lack.
  const std::string message(text);
  const int size = std::snprintf(nullptr, 0, "%s- Code=%d", message.c_str(), code);
  std::string record(size, '\0');
  // The extra byte lets snprintf write its null over the string's own terminator.
  std::snprintf(record.data(), record.size() + 1, "%s- Code=%d", message.c_str(), code);
  publish(record);
}

void ModbusLogger::resetForTest() { handlerFormats_.clear(); }

void ModbusLogger::publish(std::string_view message) {
  for (const std::string& format : handlerFormats_) console_line(format_record(format, message));
}

ModbusLogger& setup_console_logger(std::string_view format) {
  ModbusLogger& logger = ModbusLogger::get();
  // Nothing filters duplicates: attaching the same format twice prints every record twice.
  logger.handlerFormats_.emplace_back(format);
  return logger;
}

std::string format_record(std::string_view format, std::string_view message) {
  constexpr std::string_view kMessage = "%(message)s";
  std::string line;
  for (std::size_t i = 0; i < format.size();) {
    if (format.substr(i, kMessage.size()) == kMessage) {
      line += message;
      i += kMessage.size();
    } else if (format.substr(i, 2) == "%%") {
      // Consuming both signs makes "%%(message)s" come out as the literal "%(message)s".
      line += '%';
      i += 2;
    } else {
      line += format[i++];
    }
  }
  return line;
}

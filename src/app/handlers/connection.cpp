#include "app/handlers/connection.h"

#include <future>
#include <string>
#include <system_error>

#include "app/console_error.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/failure_report.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "language_dicts.h"
#include "link/console.h"
#include "link/modbus_logger.h"
#include "link/port_list.h"
#include "link/rs485_direction.h"

namespace {

using element_key::kBaudBox;
using element_key::kConnectButton;
using element_key::kPortBox;
using element_key::kStatusBar;
using element_key::kStatusBar2;

// The line settings of a connection attempt: baud rate and port as the main
// window delivers them, the framing as loaded from the settings store (or
// reset by the Settings dialog).
LineSettingsInput line_settings(const SettingsValues& s, const Event& event,
                                const std::string& port) {
  return {std_text(event.value(kBaudBox)), port,
          std_text(s.serstopbits),         std_text(s.serbytesize),
          std_text(s.serparity),           std_text(s.serxonxoff)};
}

// The stored RS-485 direction; the store let only a known name through.
Rs485Direction rs485_direction(const SettingsValues& s) {
  return {rs485_mode_named(s.rs485mode.toStdString()).value_or(Rs485Mode::Off), std::nullopt};
}

// Opens the port and shows it. Returns the failure that stopped it.
Status connect_port(ProgramState& state, QWidget* window, const std::string& port,
                    const Event& event) {
  if (auto opened = state.link.connect(line_settings(state.settings, event, port),
                                       rs485_direction(state.settings));
      !opened)
    return opened;
  ++state.connectionNumber;
  state.connectedPort = QString::fromStdString(port);
  set_element_text(window, kStatusBar2, QString::fromStdString(port + " " + l()["connect"]));
  console_items({port, "connection succeeded"});
  set_element_text(window, kConnectButton, "Disconnect");
  return success();
}

// Closes the latest master, then the port. "error mb close" tells that no
// master was ever made (its creation failed at the first connection).
Status disconnect_port(ProgramState& state, QWidget* window, const std::string& port) {
  if (state.link.closeMaster()) {
    console_line("mb close");
    set_element_text(window, kStatusBar, "");
  } else {
    console_line("error mb close");
  }
  if (auto closed = state.link.disconnect(); !closed) return closed;
  console_line("serial close");
  set_element_text(window, kConnectButton, "Connect");
  console_items({port, "disconnect"});
  set_element_text(window, kStatusBar2, l_text("disconnect"));
  return success();
}

// Whenever a press leaves the port open, a new master on it, with the
// response timeout in force now. The Modbus layer's logger gets its console
// handler here if it has none yet, and records the outcome.
void make_master(ProgramState& state, QWidget* window) {
  if (!state.link.isOpen()) return;
  ModbusLogger& logger = ModbusLogger::get().handlerCount() == 0
                             ? setup_console_logger("%(message)s")
                             : ModbusLogger::get();
  if (auto made = state.link.makeMaster(std::chrono::seconds(state.settings.mbtimeout)); !made) {
    logger.error(made.failure().text, made.failure().exceptionCode);
    return;
  }
  logger.info("Modbus connected");
  set_element_text(window, kStatusBar, "Modbus connected");
}

QStringList port_names() {
  QStringList names;
  for (const PortInfo& port : list_serial_ports()) names << QString::fromStdString(port.path);
  return names;
}

std::future<QStringList>& early_scan() {
  static std::future<QStringList> scan;
  return scan;
}

}  // namespace

QStringList update_port() {
  if (early_scan().valid()) return early_scan().get();
  return port_names();
}

void start_port_scan() {
  try {
    early_scan() = std::async(std::launch::async, port_names);
  } catch (const std::system_error&) {
    // No thread to be had: the window's start scans the ports itself.
  }
}

void on_update(Program& program, const Event&) {
  ProgramState& state = program.state();
  state.comlist = update_port();
  set_element_choices(program.mainwindow(), kPortBox, state.comlist);
  console_line("update port");
}

void on_connect(Program& program, const Event& event) {
  ProgramState& state = program.state();
  QWidget* window = program.mainwindow();
  // Every line names the port box's value at the press, whatever port is
  // actually open.
  const std::string port = std_text(event.value(kPortBox));
  if (!state.connectstatus()) {
    if (auto connected = connect_port(state, window, port, event); !connected) {
      console_error(connected.failure().text);
      console_items({port, "connection failed"});
      show_failure(program,
                   connection_failure(connected.failure(), std_text(event.value(kBaudBox)), port));
    }
  } else {
    if (auto disconnected = disconnect_port(state, window, port); !disconnected) {
      console_error(disconnected.failure().text);
      console_items({port, "Disconnect failed"});
    }
  }
  make_master(state, window);
}

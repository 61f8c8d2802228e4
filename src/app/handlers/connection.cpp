#include "app/handlers/connection.h"

#include <string>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "language_dicts.h"
#include "link/console.h"
#include "link/modbus_logger.h"
#include "link/modbus_master.h"
#include "link/port_list.h"
#include "link/serial_port.h"

namespace {

using element_key::kBaudBox;
using element_key::kConnectButton;
using element_key::kPortBox;
using element_key::kStatusBar;
using element_key::kStatusBar2;

std::string text_of(const QVariant& value) { return value.toString().toStdString(); }

// Branch A: configure and open `ser`. Returns the failure that stops it.
Status connect_port(ProgramState& state, QWidget* window, const std::string& port,
                    const Event& event) {
  if (!state.ser) state.ser = std::make_unique<SerialPort>();
  const SettingsValues& s = state.settings;
  const LineSettingsInput input{text_of(event.value(kBaudBox)), port,
                                text_of(s.serstopbits),         text_of(s.serbytesize),
                                text_of(s.serparity),           text_of(s.serxonxoff)};
  if (auto configured = state.ser->configure(input); !configured) return configured;
  if (auto opened = state.ser->open(); !opened) return opened;
  set_element_text(window, kStatusBar2, QString::fromStdString(port + " " + l()["connect"]));
  console_items({port, "connection succeeded"});
  state.connectstatus = true;
  set_element_text(window, kConnectButton, "Disconnect");
  return success();
}

// Branch B: close the master (if one was ever made) and `ser`.
Status disconnect_port(ProgramState& state, QWidget* window, const std::string& port) {
  if (state.masterEverCreated && state.master) {
    state.master->close();
    console_line("mb close");
    set_element_text(window, kStatusBar, "");
  } else {
    console_line("error mb close");
  }
  if (auto closed = state.ser->close(); !closed) return closed;
  console_line("serial close");
  state.connectstatus = false;
  set_element_text(window, kConnectButton, "Connect");
  console_items({port, "disconnect"});
  set_element_text(window, kStatusBar2, l_text("disconnect"));
  return success();
}

// Step C, steps 2 to 4: a new master with the timeout in force now and its
// trace on. `master` is replaced as soon as the new one exists.
Status create_master(ProgramState& state) {
  auto created = ModbusMaster::create(*state.ser);
  if (!created) return created.failure();
  state.master = std::move(created.value());
  state.masterEverCreated = true;
  if (auto timeout =
          state.master->setResponseTimeout(std::chrono::seconds(state.settings.mbtimeout));
      !timeout)
    return timeout;
  state.master->setVerbose(true);
  return success();
}

// Step C: whenever the press leaves the port open, a new master on it.
void master_step(ProgramState& state, QWidget* window) {
  if (!state.ser || !state.ser->isOpen()) return;
  state.logger = &ModbusLogger::get();
  if (state.logger->handlerCount() == 0) state.logger = &setup_console_logger("%(message)s");
  if (auto made = create_master(state); !made) {
    state.logger->error(made.failure().text, made.failure().exceptionCode);
    return;
  }
  state.logger->info("Modbus connected");
  set_element_text(window, kStatusBar, "Modbus connected");
}

}  // namespace

QStringList update_port() {
  QStringList names;
  for (const PortInfo& port : list_serial_ports()) names << QString::fromStdString(port.path);
  return names;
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
  const std::string port = text_of(event.value(kPortBox));
  if (!state.connectstatus) {
    if (auto connected = connect_port(state, window, port, event); !connected) {
      console_error(connected.failure().text);
      console_items({port, "connection failed"});
    }
  } else {
    if (auto disconnected = disconnect_port(state, window, port); !disconnected) {
      console_error(disconnected.failure().text);
      console_items({port, "Disconnect failed"});
    }
  }
  master_step(state, window);
}

#pragma once
// The link to the meter as the window program holds it: the one serial port
// object of the run and the Modbus master made on it at the latest
// connection. Whether the tool is connected is whether this port is open,
// and "a master was made" is whether there is one, so there is no flag that
// could say otherwise.

#include <chrono>
#include <memory>

#include "link/serial_port.h"
#include "result.h"

class ModbusMaster;

class PortLink {
 public:
  PortLink();
  ~PortLink();
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;

  // Checks the line settings and opens the port with them and the RS-485
  // direction. A refused setting or a failed open (a port that refuses the
  // direction among them) leaves the port closed.
  Status connect(const LineSettingsInput& settings, const Rs485Direction& direction = {});
  // Closes the port; the master, closed or not, stays the latest one.
  Status disconnect();
  bool isOpen() const { return port_.isOpen(); }
  // Who waits when the port waits for bytes (see link/line_wait.h).
  void setWaiter(LineWaiter* waiter) { port_.setWaiter(waiter); }

  // A new master on the open port with this response timeout and its
  // traffic trace on. It takes the place of the latest one as soon as it
  // exists, also when setting its timeout fails afterwards.
  Status makeMaster(std::chrono::seconds responseTimeout);
  // Closes the latest master; false when none was ever made in this run.
  bool closeMaster();

  // The latest master, or none before the first one was made.
  ModbusMaster* master() const { return master_.get(); }
  const SerialPort& port() const { return port_; }

 private:
  // Declared after the port, so that the master, which holds on to the port,
  // is destroyed first.
  SerialPort port_;
  std::unique_ptr<ModbusMaster> master_;
};

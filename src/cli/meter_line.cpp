/*
 * Turns the line options into an open line with a Modbus master on it. One of three transports is
 * opened, then the shared part creates the master on it and sets timeout and trace. A failure at a
 * step returns at once, and the half-built object releases what it already holds.
 */
#include "cli/meter_line.h"

Result<std::unique_ptr<MeterLine>> MeterLine::open(const LineOptions& options, int baud,
                                                   bool trace) {
  auto line = std::make_unique<MeterLine>();
  // Borrowed from whichever member below owns the transport. It stays valid after the return,
  // because only the owning pointer moves, not the transport itself.
  Line* opened = nullptr;
  // TCP wins if both network options are set; the serial port is used when neither is.
  if (options.tcp) {
    line->tcp_ = std::make_unique<TcpLine>();
    if (auto connected = line->tcp_->open(*options.tcp, options.timeout); !connected)
      return connected.failure();
    line->name_ = "the connection to " + line->tcp_->name();
    opened = line->tcp_.get();
  } else if (options.rtuTcp) {
    line->rtuTcp_ = std::make_unique<RtuTcpLine>();
    if (auto connected = line->rtuTcp_->open(*options.rtuTcp, options.timeout); !connected)
      return connected.failure();
    line->name_ = "the connection to " + line->rtuTcp_->name();
    opened = line->rtuTcp_.get();
  } else {
    line->serial_ = std::make_unique<SerialPort>();
    // The settings are passed as texts, so the numbers are converted and the parity character
    // becomes a string of one. The rate comes from `baud`, not from the options.
    const LineSettingsInput settings{std::to_string(baud),
                                     options.port,
                                     std::to_string(options.stopBits),
                                     std::to_string(options.dataBits),
                                     std::string(1, options.parity),
                                     "0"};
    // Settings and RS-485 direction are given before open().
    if (auto configured = line->serial_->configure(settings); !configured)
      return configured.failure();
    if (auto direction = line->serial_->setRs485Direction(options.rs485); !direction)
      return direction.failure();
    if (auto port = line->serial_->open(); !port) return port.failure();
    line->name_ = "port " + options.port;
    opened = line->serial_.get();
  }
  auto master = ModbusMaster::create(*opened);
  if (!master) return master.failure();
  line->master_ = std::move(master.value());
  if (auto timeout = line->master_->setResponseTimeout(options.timeout); !timeout)
    return timeout.failure();
  line->master_->setVerbose(trace);
  return line;
}

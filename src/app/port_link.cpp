/*
 * Opens and closes the serial port and makes Modbus masters on it, handing a failing step's status
 * straight back to the caller.
 */
#include "app/port_link.h"

#include "link/modbus_master.h"

PortLink::PortLink() = default;
// Defined here because unique_ptr needs the complete ModbusMaster to delete it.
PortLink::~PortLink() = default;

Status PortLink::connect(const LineSettingsInput& settings, const Rs485Direction& direction) {
  if (auto configured = port_.configure(settings); !configured) return configured;
  if (auto directed = port_.setRs485Direction(direction); !directed) return directed;
  return port_.open();
}

Status PortLink::disconnect() { return port_.close(); }

Status PortLink::makeMaster(std::chrono::seconds responseTimeout) {
  auto created = ModbusMaster::create(port_);
  if (!created) return created.failure();
  // Replacing the previous master destroys it, so pointers obtained earlier from master() dangle.
  master_ = std::move(created.value());
  if (auto timeout = master_->setResponseTimeout(responseTimeout); !timeout) return timeout;
  master_->setVerbose(true);
  return success();
}

bool PortLink::closeMaster() {
  if (!master_) return false;
  master_->close();
  return true;
}

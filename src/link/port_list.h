#pragma once
// The machine's serial ports, with what the system knows of each, so that a
// technician can tell two adapters apart.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PortInfo {
  std::string path;  // the device name that opens the port, e.g. /dev/ttyUSB0
  std::string description;
  std::string manufacturer;
  std::string serialNumber;
  std::optional<std::uint16_t> vendorId;
  std::optional<std::uint16_t> productId;
  // The stable names under /dev/serial/by-id/ that lead to this port.
  std::vector<std::string> byIdNames;
};

// The serial ports in the order the system lists them.
std::vector<PortInfo> list_serial_ports();

// The names under `directory` that are links to `path`, sorted.
std::vector<std::string> links_to(const std::string& path, const std::string& directory);

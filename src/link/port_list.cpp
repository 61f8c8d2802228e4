/*
 * Copies what Qt knows of each serial port into plain standard types, then scans the by-id
 * directory once per port for the links that lead to it.
 */
#include "link/port_list.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kById = "/dev/serial/by-id";

}  // namespace

std::vector<PortInfo> list_serial_ports() {
  std::vector<PortInfo> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    PortInfo port;
    port.path = info.systemLocation().toStdString();
    port.description = info.description().toStdString();
    port.manufacturer = info.manufacturer().toStdString();
    port.serialNumber = info.serialNumber().toStdString();
    // An adapter that reports no id keeps nullopt, so a missing id is never taken for id 0.
    if (info.hasVendorIdentifier()) port.vendorId = info.vendorIdentifier();
    if (info.hasProductIdentifier()) port.productId = info.productIdentifier();
    port.byIdNames = links_to(port.path, kById);
    ports.push_back(std::move(port));
  }
  return ports;
}

std::vector<std::string> links_to(const std::string& path, const std::string& directory) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code error;
  const fs::path target = fs::weakly_canonical(path, error);
  if (error) return names;
  // A directory that can't be opened sets the error and ends the loop at once, giving an empty
  // list.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::error_code linkError;
    if (!it->is_symlink(linkError)) continue;
    // Both sides are resolved, so a relative link such as ../../ttyUSB0 equals /dev/ttyUSB0.
    if (fs::weakly_canonical(it->path(), linkError) == target && !linkError)
      names.push_back(it->path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

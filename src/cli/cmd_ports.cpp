// ports: the machine's serial ports with what the system knows of each.

#include <cstdio>

#include "cli/commands.h"
#include "cli/meter_session.h"
#include "link/port_list.h"

namespace {

// Takes one list of ports from the system and prints it as a JSON document or as indented text,
// without opening a meter session. JSON keeps a fixed set of keys for each port, whereas text
// leaves out what is empty; both show USB ids through the same hex form.
std::string hex4(std::uint16_t value) {
  // A 16-bit value needs at most four digits and the terminating null, so eight bytes suffice;
  // 0x403 gives "0403".
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

nlohmann::ordered_json port_json(const PortInfo& port) {
  nlohmann::ordered_json entry = {{"path", port.path},
                                  {"description", port.description},
                                  {"manufacturer", port.manufacturer},
                                  {"serialNumber", port.serialNumber},
                                  {"byId", port.byIdNames}};
  // An absent id becomes null, so the key is still there.
  entry["vendorId"] = port.vendorId ? nlohmann::ordered_json(hex4(*port.vendorId)) : nullptr;
  entry["productId"] = port.productId ? nlohmann::ordered_json(hex4(*port.productId)) : nullptr;
  return entry;
}

void print_port(ResultsOutput& out, const PortInfo& port) {
  out.line(port.path);
  const auto field = [&](const char* name, const std::string& value) {
    if (!value.empty()) out.line("  " + std::string(name) + " " + value);
  };
  field("description ", port.description);
  field("manufacturer", port.manufacturer);
  // One known id is enough for the line: vendor 0x0403 without a product gives "0403:?".
  if (port.vendorId || port.productId)
    field("usb id      ", (port.vendorId ? hex4(*port.vendorId) : "?") + ":" +
                              (port.productId ? hex4(*port.productId) : "?"));
  field("serial      ", port.serialNumber);
  for (const std::string& name : port.byIdNames) field("by-id       ", name);
}

}  // namespace

int run_ports(CommandContext& context) {
  const std::vector<PortInfo> ports = list_serial_ports();
  if (context.invocation.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PortInfo& port : ports) list.push_back(port_json(port));
    print_json(context.out, {{"ports", list}});
    return kExitSuccess;
  }
  // Finding no ports still counts as success.
  if (ports.empty()) message("no serial ports found");
  for (const PortInfo& port : ports) print_port(context.out, port);
  return kExitSuccess;
}

// raw-read ADDR [COUNT] [--as FORMAT]: holding registers the tool does not
// know, for a meter with other firmware. One request (function 3); one line
// per value, "ADDRESS VALUE".

#include "cli/commands.h"
#include "cli/meter_session.h"
#include "cli/raw_registers.h"

int run_raw_read(CommandContext& context) {
  const RawArguments& raw = context.invocation.raw;
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  const int registers = raw.count * raw_format_width(raw.format);
  const auto words = session->meter().readRegisters(raw.address, registers);
  if (!words) return session->fail("raw-read " + std::to_string(raw.address), words.failure());
  const std::vector<RawValue> values = raw_values(raw.format, raw.address, words.value());
  if (context.invocation.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const RawValue& value : values) {
      nlohmann::ordered_json entry = {{"address", value.address}, {"registers", value.words}};
      if (raw.format == RawFormat::Hex)
        entry["value"] = value.text;
      else if (raw.format == RawFormat::Float)
        entry["value"] = std::stod(value.text);
      else
        entry["value"] = std::stoll(value.text);
      list.push_back(entry);
    }
    print_json(context.out, {{"as", raw_format_name(raw.format)}, {"values", list}});
    return kExitSuccess;
  }
  for (const RawValue& value : values)
    context.out.line(std::to_string(value.address) + " " + value.text);
  return kExitSuccess;
}

// diff FILE [--force]: the live meter against a snapshot, parameter by
// parameter. A snapshot of another meter (another serial number) is compared
// only with --force: its differences would otherwise pass for this meter's
// drift.

#include "cli/commands.h"
#include "cli/meter_session.h"
#include "device/snapshot_file.h"

int run_diff(CommandContext& context) {
  // The file is checked before the line is opened: a refused file sends nothing.
  const auto snapshot = load_snapshot(context.invocation.snapshotFile);
  if (!snapshot) {
    message(snapshot.failure().text);
    return kExitUsage;
  }
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  const auto serial = session->meter().readSerialNumber();
  if (!serial) return session->fail("diff: reading the serial number", serial.failure());
  const auto mismatch = serial_number_mismatch(snapshot.value(), serial.value());
  if (mismatch && !context.invocation.force) {
    message("diff: " + *mismatch + "; nothing compared (--force compares it all the same)");
    return kExitUsage;
  }
  Parameter failed = Parameter::Kq;
  const auto values = read_parameter_values(session->meter(), &failed);
  if (!values)
    return session->fail("diff: " + std::string(parameter_info(failed).name), values.failure());
  nlohmann::ordered_json differences = nlohmann::ordered_json::array();
  for (const ParameterComparison& entry : restore_plan(snapshot.value(), values.value())) {
    const std::string name(parameter_info(entry.parameter).name);
    differences.push_back({{"name", name},
                           {"snapshot", parameter_json(entry.parameter, entry.snapshot)},
                           {"meter", parameter_json(entry.parameter, entry.meter)}});
    if (!context.invocation.json)
      context.out.line(name + " " + parameter_shown(entry.parameter, entry.snapshot) + " -> " +
                       parameter_shown(entry.parameter, entry.meter));
  }
  if (context.invocation.json) print_json(context.out, {{"differences", differences}});
  return differences.empty() ? kExitSuccess : kExitDiffers;
}

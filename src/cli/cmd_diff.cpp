// diff FILE [--force]: the live meter against a snapshot, parameter by
// parameter, through the library's snapshot workflow. A snapshot of another
// meter (another serial number) is compared only with --force: its
// differences would otherwise pass for this meter's drift.

#include "cli/commands.h"
#include "cli/meter_session.h"
#include "device/snapshot_file.h"
#include "device/snapshot_workflow.h"

int run_diff(CommandContext& context) {
  // The file is checked before the line is opened: a refused file sends nothing.
  const auto snapshot = load_snapshot(context.invocation.snapshotFile);
  if (!snapshot) {
    message(snapshot.failure().text);
    return kExitUsage;
  }
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  SnapshotWorkflow work(session->meter(), snapshot.value());
  if (const auto checked = work.checkMeter(); !checked)
    return session->fail("diff: reading the serial number", checked.failure());
  if (const auto other = work.otherMeterText()) {
    if (!context.invocation.force) {
      message("diff: " + *other + "; nothing compared (--force compares it all the same)");
      return kExitUsage;
    }
    work.agreeToOtherMeter();
  }
  Parameter failed = Parameter::Kq;
  if (const auto read = work.readParameters(&failed); !read)
    return session->fail("diff: " + std::string(parameter_info(failed).name), read.failure());
  nlohmann::ordered_json differences = nlohmann::ordered_json::array();
  for (const ParameterComparison& entry : work.plan()) {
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

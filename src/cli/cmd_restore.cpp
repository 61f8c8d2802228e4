// restore FILE [--dry-run] [--force]: writes the snapshot's parameters that
// differ from the meter's, each confirmed by read-back.

#include <vector>

#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/parameter_write.h"
#include "device/snapshot_file.h"

namespace {

int print_plan(CommandContext& context, const std::vector<ParameterComparison>& plan) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const ParameterComparison& step : plan) {
    const std::string name(parameter_info(step.parameter).name);
    entries.push_back({{"name", name},
                       {"meter", parameter_json(step.parameter, step.meter)},
                       {"snapshot", parameter_json(step.parameter, step.snapshot)}});
    if (!context.invocation.json)
      context.out.line(name + " " + parameter_shown(step.parameter, step.meter) + " -> " +
                       parameter_shown(step.parameter, step.snapshot));
  }
  if (context.invocation.json) print_json(context.out, {{"dryRun", true}, {"plan", entries}});
  message("dry run: nothing written");
  return kExitSuccess;
}

int carry_out(CommandContext& context, MeterSession& session,
              const std::vector<ParameterComparison>& plan) {
  nlohmann::ordered_json written = nlohmann::ordered_json::array();
  int status = kExitSuccess;
  for (const ParameterComparison& step : plan) {
    // Looked at only between writes: a write sequence once begun completes.
    if (interrupted()) {
      status = kExitInterrupted;
      break;
    }
    if (context.out.broken()) break;
    const ParameterWrite write =
        write_and_read_back(session.meter(), step.parameter, step.meter, step.snapshot);
    report_write(session, write);
    written.push_back(write_json(session, write));
    if (!context.invocation.json && write.readBack)
      context.out.line(std::string(parameter_info(step.parameter).name) + " " +
                       parameter_shown(step.parameter, write.before) + " -> " +
                       parameter_shown(step.parameter, *write.readBack));
    if (write.failure) {
      status = kExitFailed;
      break;
    }
    if (!write.matches()) status = kExitDiffers;
  }
  if (context.invocation.json) print_json(context.out, {{"written", written}});
  return status;
}

}  // namespace

int run_restore(CommandContext& context) {
  const auto snapshot = load_snapshot(context.invocation.snapshotFile);
  if (!snapshot) {
    message(snapshot.failure().text);
    return kExitUsage;
  }
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  const auto serial = session->meter().readSerialNumber();
  if (!serial) return session->fail("restore: reading the serial number", serial.failure());
  const auto mismatch = serial_number_mismatch(snapshot.value(), serial.value());
  if (mismatch && !context.invocation.force) {
    message("restore: " + *mismatch + "; nothing written (--force writes it all the same)");
    return kExitUsage;
  }
  Parameter failed = Parameter::Kq;
  const auto live = read_parameter_values(session->meter(), &failed);
  if (!live)
    return session->fail("restore: reading " + std::string(parameter_info(failed).name),
                         live.failure());
  const std::vector<ParameterComparison> plan = restore_plan(snapshot.value(), live.value());
  if (context.invocation.dryRun) return print_plan(context, plan);
  if (plan.empty()) message("restore: the meter already holds the snapshot's values");
  return carry_out(context, *session, plan);
}

// restore FILE [--dry-run] [--force]: writes the snapshot's parameters that
// differ from the meter's, each confirmed by read-back, through the library's
// snapshot workflow. Cut short (Ctrl-C, SIGTERM, a write that failed on the
// line), it says which parameters it did not write.

#include <vector>

#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/parameter_write.h"
#include "device/snapshot_file.h"
#include "device/snapshot_workflow.h"

namespace {

// "dn 100 -> 50": the meter's value and the snapshot's.
std::string step_text(const ParameterComparison& step) {
  return std::string(parameter_info(step.parameter).name) + " " +
         parameter_shown(step.parameter, step.meter) + " -> " +
         parameter_shown(step.parameter, step.snapshot);
}

// Starts from an explicit array so that no steps gives [] and not null. Serves both the dry-run
// plan and the list of parameters left unwritten.
nlohmann::ordered_json steps_json(const std::vector<ParameterComparison>& steps) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const ParameterComparison& step : steps)
    entries.push_back({{"name", parameter_info(step.parameter).name},
                       {"meter", parameter_json(step.parameter, step.meter)},
                       {"snapshot", parameter_json(step.parameter, step.snapshot)}});
  return entries;
}

// Only formats the plan and never calls restore; the closing message appears in JSON mode too.
int print_plan(CommandContext& context, const std::vector<ParameterComparison>& plan) {
  if (context.invocation.json) {
    print_json(context.out, {{"dryRun", true}, {"plan", steps_json(plan)}});
  } else {
    for (const ParameterComparison& step : plan) context.out.line(step_text(step));
  }
  message("dry run: nothing written");
  return kExitSuccess;
}

// Runs the restore through two hooks: one tells the workflow when to stop, the other reports each
// write and updates the exit status. The hooks refer to locals of this function, so they must not
// be called after it returns.
int carry_out(CommandContext& context, MeterSession& session, SnapshotWorkflow& work) {
  nlohmann::ordered_json written = nlohmann::ordered_json::array();
  int status = kExitSuccess;
  RestoreHooks hooks;
  hooks.stopRequested = [&context] { return interrupted() || context.out.broken(); };
  hooks.written = [&](const ParameterWrite& write) {
    report_write(session, write);
    written.push_back(write_json(session, write));
    // Without a read-back there is no new value to show, so the text line is left out; JSON
    // entries are collected and printed together at the end.
    if (!context.invocation.json && write.readBack)
      context.out.line(std::string(parameter_info(write.parameter).name) + " " +
                       parameter_shown(write.parameter, write.before) + " -> " +
                       parameter_shown(write.parameter, *write.readBack));
    // A write that matches leaves the status alone, so a later success cannot hide an earlier
    // failure or mismatch.
    if (write.failure)
      status = kExitFailed;
    else if (!write.matches())
      status = kExitDiffers;
  };
  const auto outcome = work.restore(hooks);
  if (!outcome) {
    message("restore: " + outcome.failure().text);
    return kExitUsage;
  }
  const RestoreOutcome& done = outcome.value();
  // Both conditions are needed: a closed reader can also request the stop, and a Ctrl-C that comes
  // after the work has ended must not change the result.
  const bool cutShort = done.stopped && interrupted();
  if (cutShort) status = kExitInterrupted;
  if (context.invocation.json)
    print_json(context.out, {{"written", written}, {"notWritten", steps_json(done.notWritten)}});
  // A reader that has gone away ends the program quietly (see output.h).
  if (!done.complete() && !context.out.broken()) {
    std::string left;
    for (const ParameterComparison& step : done.notWritten)
      left += (left.empty() ? "" : ", ") + step_text(step);
    message(std::string("restore: ") + (cutShort ? "interrupted" : "stopped at the failed write") +
            "; not written: " + left);
  }
  return status;
}

}  // namespace

// The snapshot is loaded before the line is opened, so a bad file costs no traffic. The meter's
// identity is then settled before its parameters are read, and the plan is made from those values.
int run_restore(CommandContext& context) {
  const auto snapshot = load_snapshot(context.invocation.snapshotFile);
  if (!snapshot) {
    message(snapshot.failure().text);
    return kExitUsage;
  }
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  SnapshotWorkflow work(session->meter(), snapshot.value());
  if (const auto checked = work.checkMeter(); !checked)
    return session->fail("restore: reading the serial number", checked.failure());
  if (const auto other = work.otherMeterText()) {
    if (!context.invocation.force) {
      message("restore: " + *other + "; nothing written (--force writes it all the same)");
      return kExitUsage;
    }
    // Reached only with --force; without it, another meter ends the run above.
    work.agreeToOtherMeter();
  }
  // Just a starting value; readParameters gets its address so that the message can name the
  // parameter that failed.
  Parameter failed = Parameter::Kq;
  if (const auto read = work.readParameters(&failed); !read)
    return session->fail("restore: reading " + std::string(parameter_info(failed).name),
                         read.failure());
  const std::vector<ParameterComparison> plan = work.plan();
  if (context.invocation.dryRun) return print_plan(context, plan);
  // An empty plan still goes on to carry_out, which prints the JSON document.
  if (plan.empty()) message("restore: the meter already holds the snapshot's values");
  return carry_out(context, *session, work);
}

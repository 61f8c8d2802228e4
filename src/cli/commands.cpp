/*
 * Hands the parsed invocation to the run function of its command and returns that function's exit
 * status unchanged.
 */
#include "cli/commands.h"

int run_command(CommandContext& context) {
  switch (context.invocation.command) {
    case Command::Ports:
      return run_ports(context);
    case Command::Info:
      return run_info(context);
    case Command::Read:
      return run_read(context);
    case Command::Write:
      return run_write(context);
    case Command::Snapshot:
      return run_snapshot(context);
    case Command::Diff:
      return run_diff(context);
    case Command::Restore:
      return run_restore(context);
    case Command::Scan:
      return run_scan(context);
    case Command::Poll:
      return run_poll(context);
    case Command::RawRead:
      return run_raw_read(context);
    case Command::RawWrite:
      return run_raw_write(context);
    case Command::Report:
      return run_report(context);
    // Listed instead of a default label, so compilers that warn about unhandled enumerators can
    // point out a new command without a case.
    case Command::None:
      break;
  }
  return kExitUsage;
}

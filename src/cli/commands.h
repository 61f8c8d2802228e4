#pragma once
// The commands of flowtool-cli. Each takes the parsed invocation and the
// results output and returns the exit status.

#include "cli/invocation.h"
#include "cli/output.h"

enum ExitStatus {
  kExitSuccess = 0,
  kExitFailed = 1,   // the line or the meter failed
  kExitUsage = 2,    // bad usage or refused input
  kExitDiffers = 3,  // diff found a difference; a read-back did not match
  kExitInterrupted = 130,
};

struct CommandContext {
  const Invocation& invocation;
  ResultsOutput& out;
};

int run_command(CommandContext& context);

int run_ports(CommandContext& context);
int run_info(CommandContext& context);
int run_read(CommandContext& context);
int run_write(CommandContext& context);
int run_snapshot(CommandContext& context);
int run_diff(CommandContext& context);
int run_restore(CommandContext& context);
int run_scan(CommandContext& context);
int run_poll(CommandContext& context);
int run_raw_read(CommandContext& context);
int run_raw_write(CommandContext& context);
int run_report(CommandContext& context);

// flowtool-cli: the command-line companion of the window program.

#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/interrupt.h"
#include "cli/invocation.h"
#include "cli/output.h"

// Signal handling is installed before anything is written. Wrong usage is reported before the
// results output exists, so it goes to standard error alone. Help is answered before version, and
// neither runs a command.
int main(int argc, char** argv) {
  install_signal_handling();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto invocation = parse_invocation(arguments);
  if (!invocation) {
    message(invocation.failure().text);
    error_line("Try 'flowtool-cli --help'.");
    return kExitUsage;
  }
  ResultsOutput out(invocation.value().trace);
  if (invocation.value().help) {
    out.text(invocation.value().command == Command::None
                 ? program_help()
                 : command_help(invocation.value().command));
    return kExitSuccess;
  }
  if (invocation.value().version) {
    out.line(version_text());
    return kExitSuccess;
  }
  CommandContext context{invocation.value(), out};
  const int status = run_command(context);
  // A failed write of the results overrides the command's own status, since lost output is no
  // success. A reader that went away sets no writeError() and leaves the status as it is.
  if (out.writeError()) {
    message(std::string("cannot write the results: ") + out.writeError());
    return kExitFailed;
  }
  return status;
}

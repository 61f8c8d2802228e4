// write NAME VALUE: the write enable, the value and a read-back; prints the
// value before and after. The value was checked by the grammar, so a refused
// one never gets here and nothing is sent for it.

#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/parameter_write.h"

int run_write(CommandContext& context) {
  const WriteArguments& arguments = context.invocation.write;
  const std::string name(parameter_info(arguments.parameter).name);
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  const auto before = session->meter().readParameter(arguments.parameter);
  if (!before)
    return session->fail("write " + name + ": reading the value before", before.failure());
  if (interrupted()) return kExitInterrupted;
  // The results are printed only once the sequence is over, so that a
  // closed reader cannot cut it.
  const ParameterWrite write =
      write_and_read_back(session->meter(), arguments.parameter, before.value(), arguments.value);
  report_write(*session, write);
  if (context.invocation.json)
    print_json(context.out, write_json(*session, write));
  else if (write.readBack)
    context.out.line(name + " " + parameter_shown(arguments.parameter, write.before) + " -> " +
                     parameter_shown(arguments.parameter, *write.readBack));
  if (write.failure) return kExitFailed;
  return write.matches() ? kExitSuccess : kExitDiffers;
}

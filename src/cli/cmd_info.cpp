// info: the meter's software name, version text and serial number.

#include "cli/commands.h"
#include "cli/meter_session.h"

// Opens a session, reads the identification once and prints it as one JSON object or three text
// lines; a failed open returns kExitFailed, a failed read whatever the session's fail returns.
int run_info(CommandContext& context) {
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  const auto identification = session->meter().readIdentification();
  if (!identification) return session->fail("info", identification.failure());
  const Identification& id = identification.value();
  if (context.invocation.json) {
    print_json(context.out, {{"slave", context.invocation.line.slave},
                             {"name", id.name},
                             {"version", id.versionText},
                             {"versionNumber", id.versionNumber},
                             {"serialNumber", id.serialNumber}});
    return kExitSuccess;
  }
  // An empty name becomes "-" here, while the JSON form keeps the empty string.
  context.out.line("name " + (id.name.empty() ? std::string("-") : id.name));
  context.out.line("version " + id.versionText);
  context.out.line("serial " + std::to_string(id.serialNumber));
  return kExitSuccess;
}

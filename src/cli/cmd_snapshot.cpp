// snapshot [-o FILE]: the identification and the four parameters as one
// JSON document.

#include <chrono>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/meter_session.h"
#include "cli/snapshot_io.h"
#include "cli/time_stamp.h"

int run_snapshot(CommandContext& context) {
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  Snapshot snapshot;
  snapshot.tool = version_text();
  snapshot.time = utc_seconds(std::chrono::system_clock::now());
  snapshot.slave = context.invocation.line.slave;
  const auto identification = session->meter().readIdentification();
  if (!identification) return session->fail("snapshot", identification.failure());
  snapshot.meter = identification.value();
  Parameter failed = Parameter::Kq;
  const auto values = read_parameter_values(session->meter(), &failed);
  if (!values)
    return session->fail("snapshot: " + std::string(parameter_info(failed).name), values.failure());
  snapshot.raw = values.value();

  bool outsideTable = false;
  for (const ParameterInfo& info : kParameters)
    if (!raw_value_accepted(info.id, snapshot.rawOf(info.id))) {
      outsideTable = true;
      message("snapshot: " + std::string(info.name) + " " +
              std::to_string(snapshot.rawOf(info.id)) +
              " is outside the table; this snapshot cannot be restored");
    }
  const std::string document = snapshot_document(snapshot);
  if (context.invocation.outputFile.empty()) {
    context.out.text(document);
  } else if (auto saved = save_text_file(context.invocation.outputFile, document); !saved) {
    message(saved.failure().text);
    return kExitFailed;
  }
  return outsideTable ? kExitFailed : kExitSuccess;
}

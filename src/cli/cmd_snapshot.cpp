// snapshot [-o FILE]: the identification and the four parameters as one
// JSON document.

#include <chrono>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/meter_session.h"
#include "cli/time_stamp.h"
#include "device/snapshot_file.h"

int run_snapshot(CommandContext& context) {
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  std::optional<Parameter> failed;
  const auto snapshot = take_snapshot(session->meter(), version_text(),
                                      utc_seconds(std::chrono::system_clock::now()), &failed);
  if (!snapshot) {
    const std::string what =
        failed ? "snapshot: " + std::string(parameter_info(*failed).name) : "snapshot";
    return session->fail(what, snapshot.failure());
  }
  const std::vector<Parameter> outside = parameters_outside_table(snapshot.value());
  for (const Parameter parameter : outside)
    message("snapshot: " + std::string(parameter_info(parameter).name) + " " +
            std::to_string(snapshot.value().rawOf(parameter)) +
            " is outside the table; this snapshot cannot be restored");
  const std::string document = snapshot_document(snapshot.value());
  if (context.invocation.outputFile.empty()) {
    context.out.text(document);
  } else if (auto saved = save_text_file(context.invocation.outputFile, document); !saved) {
    message(saved.failure().text);
    return kExitFailed;
  }
  return outside.empty() ? kExitSuccess : kExitFailed;
}

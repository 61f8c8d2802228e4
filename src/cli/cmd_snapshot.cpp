// snapshot [-o FILE] [--force]: the identification and the four parameters
// as one JSON document, on standard output or into FILE ("-": standard
// output). An existing FILE, such as a technician's as-found record, is kept
// unless --force says to replace it.

#include <sys/stat.h>

#include <chrono>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/meter_session.h"
#include "device/snapshot_file.h"
#include "device/snapshot_workflow.h"
#include "device/time_stamp.h"

namespace {

constexpr const char* kStandardOutput = "-";

std::string kept_text(const std::string& path) {
  return "snapshot: " + path + " exists; it is kept (--force replaces it)";
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

int run_snapshot(CommandContext& context) {
  const Invocation& invocation = context.invocation;
  const std::string& file = invocation.outputFile;
  const bool toFile = !file.empty() && file != kStandardOutput;
  // Refused before the line is opened: nothing is sent for a file that
  // would not be written. The write itself refuses it again, should the file
  // appear meanwhile.
  if (toFile && !invocation.force && exists(file)) {
    message(kept_text(file));
    return kExitUsage;
  }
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
  if (!toFile) {
    context.out.text(document);
  } else {
    const auto saved =
        invocation.force ? save_text_file(file, document) : save_new_text_file(file, document);
    if (!saved) {
      if (!invocation.force && exists(file)) {
        message(kept_text(file));
        return kExitUsage;
      }
      message(saved.failure().text);
      return kExitFailed;
    }
  }
  return outside.empty() ? kExitSuccess : kExitFailed;
}

// raw-write ADDR VALUE [--unlock]: one register written with function 6
// and read back, outside every rule of the parameters. Runs only when the
// meter's code was named with --write-enable; the code itself is sent
// ahead of the value only with --unlock, for registers that need it.

#include "cli/commands.h"
#include "cli/failure_text.h"
#include "cli/meter_session.h"

int run_raw_write(CommandContext& context) {
  const RawArguments& raw = context.invocation.raw;
  const std::string what = "raw-write " + std::to_string(raw.address);
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  nlohmann::ordered_json document = {{"address", raw.address}, {"written", raw.value}};
  WriteStep failedAt = WriteStep::Value;
  // The write and its read-back go out together; Ctrl-C or a closed reader
  // is only looked at afterwards.
  if (auto written = session->meter().writeRegister(raw.address, raw.value, raw.unlock, &failedAt);
      !written) {
    const std::string cause =
        write_failure_cause(written.failure(), failedAt, session->cause(written.failure()));
    if (context.invocation.json) {
      document["error"] = failure_json(written.failure(), cause);
      print_json(context.out, document);
    }
    message(what + ": the write failed: " + cause);
    return kExitFailed;
  }
  const auto readBack = session->meter().readRegisters(raw.address, 1);
  if (!readBack)
    return session->fail(what + ": written, but the read-back failed", readBack.failure(),
                         document);
  const std::uint16_t after = readBack.value()[0];
  const bool matches = after == raw.value;
  if (context.invocation.json) {
    document["readBack"] = after;
    document["matches"] = matches;
    print_json(context.out, document);
  } else {
    context.out.line(std::to_string(raw.address) + " " + std::to_string(after));
  }
  if (!matches) {
    message(what + ": the register holds " + std::to_string(after) + " after " +
            std::to_string(raw.value) + " was written");
    return kExitDiffers;
  }
  return kExitSuccess;
}

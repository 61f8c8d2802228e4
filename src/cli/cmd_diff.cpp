// diff FILE: the live meter against a snapshot, parameter by parameter.

#include "cli/commands.h"
#include "cli/meter_session.h"
#include "cli/snapshot_io.h"

int run_diff(CommandContext& context) {
  // The file is checked before the line is opened: a refused file sends nothing.
  const auto snapshot = load_snapshot(context.invocation.snapshotFile);
  if (!snapshot) {
    message(snapshot.failure().text);
    return kExitUsage;
  }
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  Parameter failed = Parameter::Kq;
  const auto values = read_parameter_values(session->meter(), &failed);
  if (!values)
    return session->fail("diff: " + std::string(parameter_info(failed).name), values.failure());
  nlohmann::ordered_json differences = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < kParameters.size(); ++i) {
    const Parameter parameter = kParameters[i].id;
    const std::uint16_t saved = snapshot.value().rawOf(parameter);
    const std::uint16_t live = values.value()[i];
    if (saved == live) continue;
    const std::string name(kParameters[i].name);
    differences.push_back({{"name", name},
                           {"snapshot", parameter_json(parameter, saved)},
                           {"meter", parameter_json(parameter, live)}});
    if (!context.invocation.json)
      context.out.line(name + " " + parameter_shown(parameter, saved) + " -> " +
                       parameter_shown(parameter, live));
  }
  if (context.invocation.json) print_json(context.out, {{"differences", differences}});
  return differences.empty() ? kExitSuccess : kExitDiffers;
}

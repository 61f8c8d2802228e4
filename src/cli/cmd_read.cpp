// read [NAME...]: measurements and parameters, one line each, with the
// texts the window shows.

#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/meter_session.h"
#include "device/encodings.h"

namespace {

struct MeasurementFormat {
  Quantity quantity;
  int decimals;
  const char* unit;
};

constexpr MeasurementFormat kMeasurementFormats[] = {
    {Quantity::Flow, 6, "m3/h"},
    {Quantity::Velocity, 4, "m/s"},
    {Quantity::Volume, 2, ""},  // the register map gives the volume no unit
};

const MeasurementFormat& format_of(Quantity quantity) {
  for (const MeasurementFormat& format : kMeasurementFormats)
    if (format.quantity == quantity) return format;
  return kMeasurementFormats[0];
}

Result<double> read_measurement(Meter& meter, Quantity quantity) {
  switch (quantity) {
    case Quantity::Flow:
      if (const auto flow = meter.readFlow())
        return static_cast<double>(flow.value());
      else
        return flow.failure();
    case Quantity::Velocity:
      if (const auto velocity = meter.readVelocity())
        return static_cast<double>(velocity.value());
      else
        return velocity.failure();
    default:
      return meter.readVolume();
  }
}

// One quantity read and printed (text) or added to the document (JSON).
// Returns the failure of the request, if any; `outsideTable` is set for a
// parameter value the window has no text for.
std::optional<Failure> read_one(MeterSession& session, CommandContext& context, Quantity quantity,
                                nlohmann::ordered_json& document, bool& outsideTable) {
  const std::string name = quantity_name(quantity);
  if (const auto parameter = quantity_parameter(quantity)) {
    const auto raw = session.meter().readParameter(*parameter);
    if (!raw) return raw.failure();
    if (!parameter_text(*parameter, raw.value())) {
      outsideTable = true;
      message(name + ": " + std::to_string(raw.value()) + " is outside the table of the window");
    }
    document[name] = parameter_json(*parameter, raw.value());
    if (!context.invocation.json)
      context.out.line(name + " " + parameter_shown(*parameter, raw.value()));
    return std::nullopt;
  }
  const auto value = read_measurement(session.meter(), quantity);
  if (!value) return value.failure();
  const MeasurementFormat& format = format_of(quantity);
  const std::string text = fixed_point(value.value(), format.decimals);
  const std::string unit = format.unit;
  document[name] = {{"value", value.value()}, {"text", text}};
  if (!unit.empty()) document[name]["unit"] = unit;
  if (!context.invocation.json)
    context.out.line(name + " " + text + (unit.empty() ? "" : " " + unit));
  return std::nullopt;
}

}  // namespace

int run_read(CommandContext& context) {
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  bool outsideTable = false;
  for (const Quantity quantity : context.invocation.quantities) {
    if (context.out.broken()) return kExitSuccess;
    if (interrupted()) return kExitInterrupted;
    if (const auto failure = read_one(*session, context, quantity, document, outsideTable))
      return session->fail(std::string("read ") + quantity_name(quantity), *failure, document);
  }
  if (context.invocation.json) print_json(context.out, document);
  return outsideTable ? kExitFailed : kExitSuccess;
}

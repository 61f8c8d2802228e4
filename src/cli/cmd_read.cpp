// read [NAME...]: measurements and parameters, one line each, with the
// texts the window shows. Each value is read on its own: one that fails is
// marked with its cause and the others are still read and printed.

#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/meter_session.h"
#include "device/encodings.h"
#include "device/measurement_rows.h"

namespace {

Measurement measurement_of(Quantity quantity) {
  switch (quantity) {
    case Quantity::Flow:
      return Measurement::Flow;
    case Quantity::Velocity:
      return Measurement::Velocity;
    default:
      return Measurement::Volume;
  }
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

class Read {
 public:
  Read(CommandContext& context, MeterSession& session) : context_(context), session_(session) {}

  // One quantity read and printed (text) or added to the document (JSON).
  void readOne(Quantity quantity) {
    const std::string name = quantity_name(quantity);
    // Once the line is gone nothing more is sent: the rest fail alike.
    if (lineGone_) return failed(quantity, *lineGone_);
    if (const auto parameter = quantity_parameter(quantity)) {
      const auto raw = session_.meter().readParameter(*parameter);
      if (!raw) return failed(quantity, raw.failure());
      if (!parameter_text(*parameter, raw.value())) {
        outsideTable_ = true;
        message(name + ": " + std::to_string(raw.value()) + " is outside the table of the window");
      }
      document_[name] = parameter_json(*parameter, raw.value());
      if (!context_.invocation.json)
        context_.out.line(name + " " + parameter_shown(*parameter, raw.value()));
      return;
    }
    const auto value = read_measurement(session_.meter(), quantity);
    if (!value) return failed(quantity, value.failure());
    const ValueColumn& column = measurement_column(measurement_of(quantity));
    const std::string text = fixed_point(value.value(), column.decimals);
    const std::string unit = column.unit;
    document_[name] = {{"value", value.value()}, {"text", text}};
    if (!unit.empty()) document_[name]["unit"] = unit;
    if (!context_.invocation.json)
      context_.out.line(name + " " + text + (unit.empty() ? "" : " " + unit));
  }

  int finish() {
    if (context_.invocation.json) print_json(context_.out, document_);
    return failedAny_ || outsideTable_ ? kExitFailed : kExitSuccess;
  }

 private:
  // "velocity failed: CAUSE" in place of the value (JSON: the value null
  // and its "error"), and "flowtool-cli: read velocity: CAUSE" on standard
  // error.
  void failed(Quantity quantity, const Failure& failure) {
    const std::string name = quantity_name(quantity);
    const std::string cause = session_.cause(failure);
    failedAny_ = true;
    if (failure.kind == FailureKind::PortGone) lineGone_ = failure;
    nlohmann::ordered_json entry;
    if (quantity_parameter(quantity))
      entry = {{"raw", nullptr}, {"text", nullptr}};
    else
      entry = {{"value", nullptr}, {"text", nullptr}};
    entry["error"] = failure_json(failure, cause);
    document_[name] = entry;
    if (!context_.invocation.json) context_.out.line(name + " failed: " + cause);
    message("read " + name + ": " + cause);
  }

  CommandContext& context_;
  MeterSession& session_;
  nlohmann::ordered_json document_ = nlohmann::ordered_json::object();
  bool outsideTable_ = false;
  bool failedAny_ = false;
  std::optional<Failure> lineGone_;
};

}  // namespace

int run_read(CommandContext& context) {
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  Read read(context, *session);
  for (const Quantity quantity : context.invocation.quantities) {
    if (context.out.broken()) return kExitSuccess;
    if (interrupted()) return kExitInterrupted;
    read.readOne(quantity);
  }
  return read.finish();
}

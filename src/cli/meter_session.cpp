/*
 * Ties one command's options to an open line and a meter on it, and words failures for both people
 * and JSON. The meter points at the master inside the line, so the two are replaced together, on
 * closing as on reopening. Name and kind of the line are copied at the start, so that causes can
 * still be worded while it is closed.
 */
#include "cli/meter_session.h"

#include "cli/failure_text.h"

// The members are initialised in the order the class declares them: line_ must come first, as the
// others read from it rather than from the moved-out parameter.
MeterSession::MeterSession(CommandContext& context, std::unique_ptr<MeterLine> line)
    : context_(context),
      line_(std::move(line)),
      lineName_(line_->name()),
      lineKind_(line_->kind()),
      meter_(&line_->master(), context.invocation.line.slave,
             context.invocation.line.writeEnableCode) {}

std::unique_ptr<MeterSession> MeterSession::open(CommandContext& context) {
  const Invocation& invocation = context.invocation;
  auto line = MeterLine::open(invocation.line, invocation.line.baud, invocation.trace);
  if (!line) {
    // No session exists yet to word a cause, so the failure's own text is used in both reports.
    message(line.failure().text);
    if (invocation.json)
      print_json(context.out, {{"error", failure_json(line.failure(), line.failure().text)}});
    return nullptr;
  }
  return std::make_unique<MeterSession>(context, std::move(line.value()));
}

void MeterSession::closeLine() {
  const LineOptions& options = context_.invocation.line;
  // The meter lets go of the master before the line that owns it is destroyed; the other order
  // would leave it with a dangling pointer for a moment.
  meter_ = Meter(nullptr, options.slave, options.writeEnableCode);
  line_.reset();
}

Status MeterSession::reopen() {
  const Invocation& invocation = context_.invocation;
  // The old line goes first, so that its port and lock are free for the new open. If that open
  // fails, line_ stays null and line() must not be called.
  closeLine();
  auto line = MeterLine::open(invocation.line, invocation.line.baud, invocation.trace);
  if (!line) return line.failure();
  line_ = std::move(line.value());
  meter_ = Meter(&line_->master(), invocation.line.slave, invocation.line.writeEnableCode);
  return success();
}

std::string MeterSession::cause(const Failure& failure) const {
  return failure_cause(failure, context_.invocation.line.timeoutText, lineName_, lineKind_);
}

int MeterSession::fail(const std::string& what, const Failure& failure,
                       nlohmann::ordered_json document) {
  if (context_.invocation.json) {
    // Added to the caller's document, so fields already gathered are printed along with the error.
    document["error"] = failure_json(failure, cause(failure));
    print_json(context_.out, document);
  }
  message(what + ": " + cause(failure));
  return kExitFailed;
}

nlohmann::ordered_json failure_json(const Failure& failure, const std::string& cause) {
  nlohmann::ordered_json error = {{"kind", failure_kind_name(failure.kind)}, {"text", cause}};
  // Code 0 stands for no exception, and the field is then left out.
  if (failure.exceptionCode != 0) error["exceptionCode"] = failure.exceptionCode;
  return error;
}

nlohmann::ordered_json parameter_json(Parameter parameter, std::uint16_t raw) {
  const auto text = parameter_text(parameter, raw);
  // Both branches are made JSON values because the conditional needs one common type; a raw value
  // without a text becomes null.
  return {{"raw", raw},
          {"text", text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr)}};
}

std::string parameter_shown(Parameter parameter, std::uint16_t raw) {
  // A bare number past the table would pass for a value ("dn 77" for 77 mm).
  return parameter_text(parameter, raw)
      .value_or(std::to_string(raw) + " (raw value, outside the table)");
}

void print_json(ResultsOutput& out, const nlohmann::ordered_json& document) {
  // Indent -1 keeps the document on one line. Bytes that are not valid UTF-8 are replaced, where
  // the default handler would throw.
  out.line(document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

/*
 * Words the outcome of one parameter write for standard error and for JSON. Both reports take the
 * cause from the same function, so they agree on why a write failed. A failure after the value was
 * sent is kept apart from one before it, since the meter may then already hold the new value.
 */
#include "cli/parameter_write.h"

#include "cli/failure_text.h"

std::string write_cause(MeterSession& session, const ParameterWrite& write) {
  if (!write.failure) return {};
  const std::string cause = session.cause(*write.failure);
  // Once the value is sent, only the read-back can have failed and the plain cause is enough;
  // before that, the step that failed shapes the wording.
  return write.valueSent ? cause : write_failure_cause(*write.failure, write.failedAt, cause);
}

void report_write(MeterSession& session, const ParameterWrite& write) {
  const std::string name(parameter_info(write.parameter).name);
  if (write.failure) {
    const std::string step =
        write.valueSent ? "written, but the read-back failed: " : "the write failed: ";
    message("write " + name + ": " + step + write_cause(session, write));
    return;
  }
  // Reached only without a failure, and then readBack must be set, as it is dereferenced here. A
  // write that matches prints nothing.
  if (!write.matches())
    message("write " + name + ": the meter holds " +
            parameter_shown(write.parameter, *write.readBack) + " (raw " +
            std::to_string(*write.readBack) + ") after " +
            parameter_shown(write.parameter, write.written) + " (raw " +
            std::to_string(write.written) + ") was written");
}

nlohmann::ordered_json write_json(MeterSession& session, const ParameterWrite& write) {
  nlohmann::ordered_json entry = {{"name", parameter_info(write.parameter).name},
                                  {"before", parameter_json(write.parameter, write.before)},
                                  {"written", parameter_json(write.parameter, write.written)},
                                  {"matches", write.matches()}};
  // Null when nothing was read back, so the key is there in either case.
  entry["after"] = write.readBack ? parameter_json(write.parameter, *write.readBack) : nullptr;
  if (write.failure) entry["error"] = failure_json(*write.failure, write_cause(session, write));
  return entry;
}

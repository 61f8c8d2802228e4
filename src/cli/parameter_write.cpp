#include "cli/parameter_write.h"

void report_write(MeterSession& session, const ParameterWrite& write) {
  const std::string name(parameter_info(write.parameter).name);
  if (write.failure) {
    const std::string step =
        write.valueSent ? "written, but the read-back failed: " : "the write failed: ";
    message("write " + name + ": " + step + session.cause(*write.failure));
    return;
  }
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
  entry["after"] = write.readBack ? parameter_json(write.parameter, *write.readBack) : nullptr;
  if (write.failure) entry["error"] = failure_json(*write.failure, session.cause(*write.failure));
  return entry;
}

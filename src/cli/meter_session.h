#pragma once
// What the one-shot commands share: the meter on the opened line, and the
// report of a failure in plain words (and in the JSON document).

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/meter_line.h"
#include "device/meter.h"

class MeterSession {
 public:
  // Opens the line the options name; a failure has been reported (and the
  // JSON error document printed) when this returns none.
  static std::unique_ptr<MeterSession> open(CommandContext& context);

  Meter& meter() { return meter_; }
  MeterLine& line() { return *line_; }
  bool lineOpen() const { return line_ != nullptr; }

  // Lets a line that is gone go (the port and its lock, or the connection);
  // the meter's requests fail until reopen() succeeds.
  void closeLine();
  // Opens the line the options name again, with the lock taken anew.
  Status reopen();

  // Reports a failed request: "flowtool-cli: WHAT: CAUSE" on standard
  // error and, with --json, `document` with the failure as its "error" on
  // standard output. Returns kExitFailed.
  int fail(const std::string& what, const Failure& failure,
           nlohmann::ordered_json document = nlohmann::ordered_json::object());
  std::string cause(const Failure& failure) const;

  MeterSession(CommandContext& context, std::unique_ptr<MeterLine> line);

 private:
  CommandContext& context_;
  std::unique_ptr<MeterLine> line_;
  std::string lineName_;  // kept for messages while the line is closed
  LineKind lineKind_;
  Meter meter_;
};

// {"kind": "timeout", "text": "timeout after 1 s"}
nlohmann::ordered_json failure_json(const Failure& failure, const std::string& cause);

// {"raw": 5700, "text": "0.57"}; text null past a table.
nlohmann::ordered_json parameter_json(Parameter parameter, std::uint16_t raw);
// The window's text, or past a table the raw number and that it is outside
// the table: "77 (raw value, outside the table)".
std::string parameter_shown(Parameter parameter, std::uint16_t raw);

// The document, compact, on one line of the results.
void print_json(ResultsOutput& out, const nlohmann::ordered_json& document);

// poll: flow, velocity and volume with a UTC time stamp, one line (or CSV
// row, or JSON object) per sample, until Ctrl-C or the count; a summary on
// standard error at the end. A failed sample is a line that says so and
// polling goes on; a line that is gone stops it at once.

#include <chrono>

#include "cli/commands.h"
#include "cli/failure_text.h"
#include "cli/interrupt.h"
#include "cli/meter_session.h"
#include "cli/poll_statistics.h"
#include "cli/time_stamp.h"
#include "device/encodings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCsvHeader = "time,flow_m3h,velocity_ms,volume,error";

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

class Poll {
 public:
  Poll(CommandContext& context, MeterSession& session)
      : context_(context), invocation_(context.invocation), session_(session) {}

  int run() {
    if (invocation_.poll.csv) context_.out.line(kCsvHeader);
    auto next = Clock::now();
    bool lineGone = false;
    while (!lineGone && !context_.out.broken()) {
      if (invocation_.poll.count && statistics_.samples() >= *invocation_.poll.count) break;
      if (!sleep_until(next)) break;
      next = std::max(next + invocation_.poll.interval, Clock::now());
      lineGone = sample();
      if (interrupted()) break;
    }
    error_line(statistics_.summary());
    return statistics_.failures() > 0 ? kExitFailed : kExitSuccess;
  }

 private:
  // One sample taken and printed; true when the line is gone.
  bool sample() {
    const std::string time = utc_milliseconds(std::chrono::system_clock::now());
    const auto start = Clock::now();
    const auto measurements = session_.meter().readMeasurements();
    const auto roundTrip = Clock::now() - start;
    if (measurements) {
      statistics_.addGood(roundTrip);
      printGood(time, measurements.value());
      return false;
    }
    const Failure& failure = measurements.failure();
    statistics_.addFailed(failure.kind);
    printFailed(time, failure);
    if (failure.kind != FailureKind::PortGone) return false;
    message("poll: " + session_.cause(failure));
    return true;
  }

  void printGood(const std::string& time, const Measurements& m) {
    const std::string flow = fixed_point(m.flow, 6);
    const std::string velocity = fixed_point(m.velocity, 4);
    const std::string volume = fixed_point(m.volume, 2);
    if (invocation_.json)
      print_json(
          context_.out,
          {{"time", time}, {"flow", m.flow}, {"velocity", m.velocity}, {"volume", m.volume}});
    else if (invocation_.poll.csv)
      context_.out.line(time + "," + flow + "," + velocity + "," + volume + ",");
    else
      context_.out.line(time + " flow " + flow + " m3/h velocity " + velocity + " m/s volume " +
                        volume);
  }

  void printFailed(const std::string& time, const Failure& failure) {
    const std::string cause = session_.cause(failure);
    if (invocation_.json)
      print_json(context_.out, {{"time", time}, {"error", failure_json(failure, cause)}});
    else if (invocation_.poll.csv)
      context_.out.line(time + ",,,," + csv_field(cause));
    else
      context_.out.line(time + " failed: " + cause);
  }

  CommandContext& context_;
  const Invocation& invocation_;
  MeterSession& session_;
  PollStatistics statistics_;
};

}  // namespace

int run_poll(CommandContext& context) {
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  return Poll(context, *session).run();
}

// poll: flow, velocity and volume with a time stamp, one line (or CSV row,
// or JSON object) per sample, until Ctrl-C or the count; a summary on
// standard error at the end. A value that failed is marked in its sample
// and the others are kept; polling goes on. A line that is gone stops it at
// once, unless --reconnect asks to open it again before each later sample.
//
// A row's time is when its sample's first request went out, after any wait
// for a quiet line, so that rows taken after a failure are not dated early.

#include <array>
#include <chrono>
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "cli/failure_text.h"
#include "cli/interrupt.h"
#include "cli/log_file.h"
#include "cli/meter_session.h"
#include "device/measurement_rows.h"
#include "device/poll_statistics.h"
#include "device/time_stamp.h"
#include "link/modbus_master.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where the rows go: standard output, flushed line by line, or a log file
// (see log_file.h), where each row is on the storage before the next sample
// is taken, so that a power cut loses at most the row being written.
class RowSink {
 public:
  explicit RowSink(ResultsOutput& out) : out_(out) {}

  void toFile(std::unique_ptr<LogFile> file) { file_ = std::move(file); }

  void line(const std::string& text) {
    if (!file_) {
      out_.line(text);
      return;
    }
    if (error_.empty())
      if (auto written = file_->line(text); !written) error_ = written.failure().text;
  }

  // The reader of standard output is gone, or the file cannot be written.
  bool stopped() const { return file_ ? !error_.empty() : out_.broken(); }
  const std::string& error() const { return error_; }

 private:
  ResultsOutput& out_;
  std::unique_ptr<LogFile> file_;
  std::string error_;
};

class Poll {
 public:
  Poll(CommandContext& context, MeterSession& session, RowSink& rows)
      : invocation_(context.invocation),
        options_(context.invocation.poll),
        session_(session),
        rows_(rows) {
    observe();
  }
  ~Poll() {
    if (session_.lineOpen()) session_.line().master().setRequestObserver({});
  }
  Poll(const Poll&) = delete;
  Poll& operator=(const Poll&) = delete;

  void printHeader() { rows_.line(measurement_csv_header(csvStyle())); }

  int run() {
    auto next = Clock::now();
    bool stop = false;
    while (!stop && !rows_.stopped()) {
      if (options_.count && statistics_.samples() >= *options_.count) break;
      if (!sleep_until(next)) break;
      next = std::max(next + options_.interval, Clock::now());
      stop = sample();
      if (interrupted()) break;
    }
    error_line(statistics_.summary());
    if (!rows_.error().empty()) {
      message("poll: " + rows_.error());
      return kExitFailed;
    }
    return statistics_.failures() > 0 ? kExitFailed : kExitSuccess;
  }

 private:
  // Each request the master sends: the first of a sample dates it, and an
  // answered one counts as a round trip.
  void observe() {
    session_.line().master().setRequestObserver([this](const ModbusMaster::RequestRecord& record) {
      if (!firstSent_) firstSent_ = record.sentAt;
      if (record.answered) statistics_.addRoundTrip(record.roundTrip);
    });
  }

  // One sample taken and printed; true when polling must stop.
  bool sample() {
    firstSent_.reset();
    const auto started = std::chrono::system_clock::now();
    if (lineLost_) {
      if (auto reopened = session_.reopen(); !reopened) {
        Sample all;
        for (SampleValue& value : all) {
          value.failure = lostLine_;
          value.cause =
              session_.cause(lostLine_) + "; opening it again failed: " + reopened.failure().text;
        }
        finish(started, all);
        return false;
      }
      lineLost_ = false;
      observe();
      message("poll: " + session_.line().name() + " is open again");
    }
    Sample values = read();
    finish(started, values);
    for (const SampleValue& value : values) {
      if (!value.failure || value.failure->kind != FailureKind::PortGone) continue;
      message("poll: " + session_.cause(*value.failure));
      if (!options_.reconnect) return true;
      lostLine_ = *value.failure;
      lineLost_ = true;
      statistics_.addOutage();
      session_.closeLine();
      return false;
    }
    return false;
  }

  Sample read() {
    return read_sample(session_.meter(),
                       [this](const Failure& failure) { return session_.cause(failure); });
  }

  void finish(std::chrono::system_clock::time_point started, const Sample& values) {
    const auto when = firstSent_.value_or(started);
    const std::string time = options_.localTime ? local_milliseconds(when) : utc_milliseconds(when);
    statistics_.addSample(values);
    if (invocation_.json)
      printJson(time, values);
    else if (options_.csv)
      printCsv(time, values);
    else
      printText(time, values);
  }

  CsvStyle csvStyle() const { return {options_.separator, options_.decimalComma}; }

  std::string number(double value, int decimals) const {
    return measurement_number(value, decimals, options_.decimalComma);
  }

  void printCsv(const std::string& time, const Sample& values) {
    rows_.line(measurement_csv_row(time, values, csvStyle()));
  }

  // "TIME flow 12.500000 m3/h velocity 1.2500 m/s volume 1234.50"; a value
  // that failed is "-" and its cause follows: "...; velocity failed: timeout
  // after 1 s". When all three failed alike: "TIME failed: CAUSE".
  void printText(const std::string& time, const Sample& values) {
    const std::string& firstCause = values[0].cause;
    bool allAlike = values[0].failure.has_value();
    for (const SampleValue& value : values)
      allAlike = allAlike && value.failure && value.cause == firstCause;
    if (allAlike) {
      rows_.line(time + " failed: " + firstCause);
      return;
    }
    std::string row = time;
    std::string failures;
    for (std::size_t i = 0; i < kMeasurementColumns.size(); ++i) {
      const ValueColumn& column = kMeasurementColumns[i];
      row += std::string(" ") + column.name + " " +
             (values[i].value ? number(*values[i].value, column.decimals) : std::string("-"));
      if (*column.unit) row += std::string(" ") + column.unit;
      if (values[i].failure)
        failures += std::string("; ") + column.name + " failed: " + values[i].cause;
    }
    rows_.line(row + failures);
  }

  // {"time": ..., "flow": 12.5, "velocity": null, "volume": 1234.5,
  //  "velocity_error": {"kind": "timeout", "text": "timeout after 1 s"}}
  void printJson(const std::string& time, const Sample& values) {
    nlohmann::ordered_json row = {{"time", time}};
    for (std::size_t i = 0; i < kMeasurementColumns.size(); ++i)
      row[kMeasurementColumns[i].name] = values[i].value ? nlohmann::ordered_json(*values[i].value)
                                                         : nlohmann::ordered_json(nullptr);
    for (std::size_t i = 0; i < kMeasurementColumns.size(); ++i)
      if (values[i].failure)
        row[kMeasurementColumns[i].errorName] = failure_json(*values[i].failure, values[i].cause);
    std::string text = row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    rows_.line(text);
  }

  const Invocation& invocation_;
  const PollArguments& options_;
  MeterSession& session_;
  RowSink& rows_;
  PollStatistics statistics_;
  std::optional<std::chrono::system_clock::time_point> firstSent_;
  bool lineLost_ = false;
  Failure lostLine_;
};

// The form of this run's rows, which a log file that it appends to must
// already have.
LogForm log_form(const Invocation& invocation) {
  const PollArguments& options = invocation.poll;
  if (invocation.json) return {LogFormat::Json, {}};
  if (options.csv)
    return {LogFormat::Csv, measurement_csv_header({options.separator, options.decimalComma})};
  return {LogFormat::Text, {}};
}

}  // namespace

int run_poll(CommandContext& context) {
  const PollArguments& options = context.invocation.poll;
  RowSink rows(context.out);
  bool empty = true;
  if (!options.outputFile.empty()) {
    auto file = LogFile::open(options.outputFile);
    if (!file) {
      message("poll: " + file.failure().text);
      return kExitFailed;
    }
    if (auto form = file.value()->checkForm(log_form(context.invocation)); !form) {
      message("poll: " + form.failure().text);
      return kExitUsage;
    }
    if (auto ended = file.value()->endLastLine(); !ended) {
      message("poll: " + ended.failure().text);
      return kExitFailed;
    }
    empty = file.value()->empty();
    rows.toFile(std::move(file.value()));
  }
  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  Poll poll(context, *session, rows);
  if (options.csv && empty) poll.printHeader();
  return poll.run();
}

// report -o FILE.pdf: a commissioning report. The identification, the
// parameters as found (a snapshot file, or the first read of this run) and as
// left, and a measurement run of --duration seconds, laid out as a PDF by
// flowtool-report-pdf. A value that could not be read is marked in the
// report, which is written all the same; the exit status is then 1.

#include <sys/stat.h>

#include <chrono>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/interrupt.h"
#include "cli/meter_session.h"
#include "cli/report_renderer.h"
#include "device/report_gathering.h"
#include "device/report_html.h"
#include "device/snapshot_file.h"
#include "device/time_stamp.h"

namespace {

std::string report_kept_text(const std::string& path) {
  return "report: " + path + " exists; it is kept";
}

bool report_file_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

ReportConnection report_connection(const LineOptions& line) {
  ReportConnection connection;
  connection.slave = line.slave;
  if (line.overTcp()) {
    connection.overTcp = true;
    connection.line = line.tcp->host + ":" + std::to_string(line.tcp->port);
    return connection;
  }
  connection.line = line.port;
  connection.baud = line.baud;
  connection.framing =
      std::to_string(line.dataBits) + std::string(1, line.parity) + std::to_string(line.stopBits);
  return connection;
}

const char* report_step_name(ReportStep step) {
  switch (step) {
    case ReportStep::Identification:
      return "identification";
    case ReportStep::AsFound:
      return "as found";
    case ReportStep::AsLeft:
      return "as left";
    case ReportStep::Sample:
      break;
  }
  return "measurement run";
}

// Each failure once on standard error, for a technician who does not open
// the PDF at once.
void report_failures(const CommissioningReport& report) {
  for (const ReportFailure& failure : report.failures) {
    std::string what = std::string("report: ") + report_step_name(failure.step);
    if (failure.parameter) what += " " + std::string(parameter_info(*failure.parameter).name);
    if (failure.step == ReportStep::Sample)
      what += " " + std::string(kMeasurementColumns[failure.column].name) + " (" +
              std::to_string(failure.count) + " samples)";
    message(what + ": " + failure.cause);
  }
  if (report.asFoundOtherSerial)
    message("report: the as-found file is of the meter with serial number " +
            std::to_string(*report.asFoundOtherSerial) + ", not of this one");
}

}  // namespace

int run_report(CommandContext& context) {
  const Invocation& invocation = context.invocation;
  const ReportArguments& options = invocation.report;
  const std::string& file = invocation.outputFile;
  // Everything that would keep the report from being written is checked
  // before the line is opened: nothing is read for nothing.
  if (report_file_exists(file)) {
    message(report_kept_text(file));
    return kExitUsage;
  }
  std::optional<Snapshot> asFound;
  if (!options.asFoundFile.empty()) {
    auto loaded = load_snapshot(options.asFoundFile);
    if (!loaded) {
      message("report: --as-found: " + loaded.failure().text);
      return kExitUsage;
    }
    asFound = loaded.value();
  }
  const auto renderer = report_renderer_path();
  if (!renderer) {
    message("report: " + renderer.failure().text);
    return kExitFailed;
  }

  auto session = MeterSession::open(context);
  if (!session) return kExitFailed;
  MeterSession& meterSession = *session;
  ReportGathering gathering(
      session->meter(), report_connection(invocation.line),
      [&meterSession](const Failure& failure) { return meterSession.cause(failure); });
  CommissioningReport& report = gathering.report();
  report.tool = version_text();
  report.time = local_seconds_readable(std::chrono::system_clock::now());
  report.technician = options.technician;
  report.site = options.site;
  report.notes = options.notes;

  gathering.readIdentification();
  if (asFound)
    gathering.takeAsFoundFrom(*asFound, options.asFoundFile);
  else
    gathering.readAsFound();
  gathering.readAsLeft();
  gathering.startRun(std::chrono::seconds(options.seconds));
  bool stopped = false;
  while (const auto due = gathering.nextSampleDue()) {
    if (interrupted() || !sleep_until(*due)) {
      stopped = true;
      break;
    }
    gathering.takeSample();
  }
  gathering.endRun(stopped);

  const auto pdf = render_report_pdf(renderer.value(), report_html(report, options.language));
  if (!pdf) {
    message("report: " + pdf.failure().text);
    return kExitFailed;
  }
  if (const auto saved = save_new_text_file(file, pdf.value()); !saved) {
    if (report_file_exists(file)) {
      message(report_kept_text(file));
      return kExitUsage;
    }
    message("report: " + saved.failure().text);
    return kExitFailed;
  }
  report_failures(report);
  if (stopped) return kExitInterrupted;
  return report.complete() ? kExitSuccess : kExitFailed;
}

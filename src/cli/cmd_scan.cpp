// scan: looks for meters with the library's bus scan (address-major: every
// rate at an address before the next address), printing each meter as it is
// found. Reads only, never a write.
//
// The meters found are printed whatever happens later; the exit status is 0
// when any was found. A scan that ended early (Ctrl-C, SIGTERM, a port that
// went away) says so: on standard error, and as "complete": false in JSON.
// A meter that answered after its probe timed out is printed with its own
// address; standard error says how late it was and that a longer
// --probe-timeout helps, JSON gives its "lateAfterMs".

#include <cstdio>
#include <vector>

#include "cli/commands.h"
#include "cli/failure_text.h"
#include "cli/interrupt.h"
#include "cli/meter_line.h"
#include "cli/meter_session.h"
#include "device/bus_scan.h"
#include "link/seconds_text.h"

namespace {

std::string baud_text(int baud) { return baud == kScanOverTcp ? "-" : std::to_string(baud); }

long long whole_milliseconds(std::chrono::microseconds duration) {
  return std::chrono::round<std::chrono::milliseconds>(duration).count();
}

class Progress {
 public:
  Progress() : shown_(error_output_is_terminal()) {}
  ~Progress() { clear(); }
  void show(const ScanProbe& probe, std::size_t done, std::size_t total) {
    if (!shown_) return;
    std::fprintf(stderr, "\rscanning %s baud, slave %d (%zu of %zu)   ",
                 baud_text(probe.baud).c_str(), probe.slave, done, total);
    std::fflush(stderr);
  }
  void clear() {
    if (!shown_) return;
    std::fprintf(stderr, "\r%60s\r", "");
    std::fflush(stderr);
  }

 private:
  bool shown_;
};

class Scan {
 public:
  explicit Scan(CommandContext& context) : context_(context), invocation_(context.invocation) {}

  int run() {
    const ScanArguments& arguments = invocation_.scan;
    const ScanPlan plan{arguments.slaves, arguments.bauds, arguments.probeTimeout, arguments.first};
    // The port is opened once, at the first rate; the scan changes the rate.
    const int openingBaud = invocation_.line.overNetwork() || plan.bauds.empty()
                                ? invocation_.line.baud
                                : plan.bauds.front();
    auto line = MeterLine::open(invocation_.line, openingBaud, invocation_.trace);
    if (!line) {
      message(line.failure().text);
      return kExitFailed;
    }
    ModbusMaster& master = line.value()->master();
    SerialPort* port = line.value()->serialPort();
    BusScan scan = port ? BusScan(*port, master, plan) : BusScan(master, plan);
    while (!scan.done()) {
      if (interrupted() || context_.out.broken()) {
        scan.stop();
        break;
      }
      progress_.show(scan.current(), scan.probed() + 1, scan.total());
      report(scan, scan.next(), *line.value());
    }
    progress_.clear();
    const bool wasInterrupted = !scan.complete() && interrupted();
    if (invocation_.json) printJson(scan.found(), scan.complete());
    if (wasInterrupted) {
      message("scan: interrupted; " + found_text(scan.found().size()));
      return kExitInterrupted;
    }
    if (scan.lineFailure() && !scan.found().empty())
      message("scan: stopped early; " + found_text(scan.found().size()));
    if (scan.found().empty()) {
      if (scan.complete()) message("scan: no meter answered");
      return kExitFailed;
    }
    return kExitSuccess;
  }

 private:
  static std::string found_text(std::size_t found) {
    if (found == 0) return "no meter found";
    return std::to_string(found) + (found == 1 ? " meter" : " meters") + " found";
  }

  void report(const BusScan& scan, const ProbeOutcome& outcome, const MeterLine& line) {
    for (const LateAnswer& late : outcome.late) reportLate(scan, late, line);
    const ScanProbe& probe = outcome.probe;
    if (outcome.failure) {
      progress_.clear();
      const std::string cause = failure_cause(
          *outcome.failure, seconds_text(scan.probeWait(probe.baud)), line.name(), line.kind());
      if (outcome.found)
        message("scan: slave " + std::to_string(probe.slave) +
                ": reading the serial number: " + cause);
      else if (scan.lineFailure())
        message("scan: " + cause);
      else
        message("scan: slave " + std::to_string(probe.slave) + " at " + baud_text(probe.baud) +
                " baud: " + cause);
    }
    if (outcome.found) printMeter(*outcome.found);
  }

  // An answer that came after its probe had timed out: the meter is listed
  // all the same, and the message says how late it was and what helps.
  void reportLate(const BusScan& scan, const LateAnswer& late, const MeterLine& line) {
    progress_.clear();
    std::string text = "scan: slave " + std::to_string(late.probe.slave) + " at " +
                       baud_text(late.probe.baud) + " baud answered after " +
                       std::to_string(whole_milliseconds(late.after)) +
                       " ms, later than the probe timeout (" +
                       std::to_string(whole_milliseconds(scan.probeTimeout())) + " ms)";
    if (late.failure)
      text += ", and wrongly: " + failure_cause(*late.failure,
                                                seconds_text(scan.probeWait(late.probe.baud)),
                                                line.name(), line.kind());
    message(text + "; raise --probe-timeout");
    if (late.found) printMeter(*late.found);
  }

  void printMeter(const FoundMeter& found) {
    if (invocation_.json) return;
    progress_.clear();
    const Identification& id = found.identification;
    context_.out.line(std::to_string(found.slave) + " " + baud_text(found.baud) + " " +
                      (id.name.empty() ? "-" : id.name) + " " + id.versionText + " " +
                      (found.serialRead ? std::to_string(id.serialNumber) : "-"));
  }

  void printJson(const std::vector<FoundMeter>& found, bool complete) {
    nlohmann::ordered_json meters = nlohmann::ordered_json::array();
    for (const FoundMeter& meter : found) {
      const Identification& id = meter.identification;
      meters.push_back({{"slave", meter.slave},
                        {"baud", meter.baud == kScanOverTcp ? nlohmann::ordered_json()
                                                            : nlohmann::ordered_json(meter.baud)},
                        {"name", id.name},
                        {"version", id.versionText},
                        {"versionNumber", id.versionNumber},
                        {"serialNumber", meter.serialRead ? nlohmann::ordered_json(id.serialNumber)
                                                          : nlohmann::ordered_json()},
                        {"lateAfterMs", meter.lateAfter ? nlohmann::ordered_json(
                                                              whole_milliseconds(*meter.lateAfter))
                                                        : nlohmann::ordered_json()}});
    }
    print_json(context_.out, {{"meters", meters}, {"complete", complete}});
  }

  CommandContext& context_;
  const Invocation& invocation_;
  Progress progress_;
};

}  // namespace

int run_scan(CommandContext& context) { return Scan(context).run(); }

// scan: looks for meters, one identification read for each rate and
// address; reads only, never a write.
//
// A probe waits the line time of its request and answer at the rate being
// scanned plus the probe timeout, so that slow rates work as well as fast
// ones. The master does not wait for a quiet line after a probe that timed
// out: the next probe goes to another address, and libmodbus refuses an
// answer from another slave. So a silent address costs one probe.

#include <cmath>
#include <cstdio>
#include <vector>

#include "cli/commands.h"
#include "cli/failure_text.h"
#include "cli/interrupt.h"
#include "cli/meter_line.h"
#include "cli/meter_session.h"
#include "device/encodings.h"
#include "device/meter.h"

namespace {

// An identification probe: a one-register read (8 bytes) and its answer (7).
constexpr int kProbeBytes = 8 + 7;
constexpr int kOverTcp = 0;  // the "rate" of the one pass over TCP

struct FoundMeter {
  int slave;
  int baud;  // kOverTcp over TCP
  Identification identification;
  bool serialRead;
};

std::chrono::microseconds probe_timeout(const Invocation& invocation, int baud) {
  if (baud == kOverTcp) return invocation.scan.probeTimeout;
  const double lineSeconds =
      static_cast<double>(kProbeBytes) * invocation.line.bitsPerByte() / baud;
  return std::chrono::microseconds(static_cast<long long>(std::ceil(lineSeconds * 1e6))) +
         invocation.scan.probeTimeout;
}

// "0.107813": the seconds of a probe's wait, for its timeout message.
std::string seconds_text(std::chrono::microseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(time.count()) / 1e6);
  std::string seconds = text;
  seconds.erase(seconds.find_last_not_of('0') + 1);
  if (seconds.back() == '.') seconds.pop_back();
  return seconds;
}

std::string baud_text(int baud) { return baud == kOverTcp ? "-" : std::to_string(baud); }

class Progress {
 public:
  Progress() : shown_(error_output_is_terminal()) {}
  ~Progress() { clear(); }
  void show(int baud, int slave, std::size_t done, std::size_t total) {
    if (!shown_) return;
    std::fprintf(stderr, "\rscanning %s baud, slave %d (%zu of %zu)   ", baud_text(baud).c_str(),
                 slave, done, total);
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
    std::vector<int> rates = invocation_.scan.bauds;
    if (invocation_.line.overTcp()) rates = {kOverTcp};
    const std::size_t total = rates.size() * invocation_.scan.slaves.size();
    for (const int baud : rates) {
      if (stopped_) break;
      if (const int status = scanRate(baud, total); status != kExitSuccess) return status;
    }
    progress_.clear();
    if (invocation_.json) printJson();
    if (interrupted() && found_.empty()) return kExitInterrupted;
    if (found_.empty()) message("scan: no meter answered");
    return found_.empty() ? kExitFailed : kExitSuccess;
  }

 private:
  int scanRate(int baud, std::size_t total) {
    auto line = MeterLine::open(invocation_.line, baud == kOverTcp ? invocation_.line.baud : baud,
                                invocation_.trace);
    if (!line) {
      progress_.clear();
      message(line.failure().text);
      return kExitFailed;
    }
    ModbusMaster& master = line.value()->master();
    master.setQuietAfterTimeout(false);
    const auto wait = probe_timeout(invocation_, baud);
    waitText_ = seconds_text(wait);
    if (auto set = master.setResponseTimeout(wait); !set) {
      message(set.failure().text);
      return kExitFailed;
    }
    for (const int slave : invocation_.scan.slaves) {
      if (interrupted() || context_.out.broken()) {
        stopped_ = true;
        break;
      }
      progress_.show(baud, slave, ++probed_, total);
      if (const int status = probe(master, line.value()->name(), baud, slave);
          status != kExitSuccess)
        return status;
      if (stopped_) break;
    }
    return kExitSuccess;
  }

  int probe(ModbusMaster& master, const std::string& lineName, int baud, int slave) {
    Meter meter(&master, slave, invocation_.line.writeEnableCode);
    const auto version = meter.readVersionNumber();
    if (!version) {
      const Failure& failure = version.failure();
      if (failure.kind == FailureKind::Timeout) return kExitSuccess;
      progress_.clear();
      const std::string cause = failure_cause(failure, waitText_, lineName);
      if (failure.kind == FailureKind::PortGone) {
        message("scan: " + cause);
        return kExitFailed;
      }
      message("scan: slave " + std::to_string(slave) + " at " + baud_text(baud) +
              " baud: " + cause);
      return kExitSuccess;
    }
    FoundMeter found{slave, baud, {}, false};
    found.identification.versionNumber = version.value();
    found.identification.versionText = safe_split_two_byte_int(version.value()).value();
    found.identification.name = software_name(version.value());
    const auto serial = meter.readSerialNumber();
    if (serial) {
      found.identification.serialNumber = serial.value();
      found.serialRead = true;
    } else {
      progress_.clear();
      message("scan: slave " + std::to_string(slave) + ": reading the serial number: " +
              failure_cause(serial.failure(), waitText_, lineName));
    }
    report(found);
    if (invocation_.scan.first) stopped_ = true;
    return kExitSuccess;
  }

  void report(const FoundMeter& found) {
    found_.push_back(found);
    if (invocation_.json) return;
    progress_.clear();
    const Identification& id = found.identification;
    context_.out.line(std::to_string(found.slave) + " " + baud_text(found.baud) + " " +
                      (id.name.empty() ? "-" : id.name) + " " + id.versionText + " " +
                      (found.serialRead ? std::to_string(id.serialNumber) : "-"));
  }

  void printJson() {
    nlohmann::ordered_json meters = nlohmann::ordered_json::array();
    for (const FoundMeter& found : found_) {
      const Identification& id = found.identification;
      meters.push_back({{"slave", found.slave},
                        {"baud", found.baud == kOverTcp ? nlohmann::ordered_json()
                                                        : nlohmann::ordered_json(found.baud)},
                        {"name", id.name},
                        {"version", id.versionText},
                        {"versionNumber", id.versionNumber},
                        {"serialNumber", found.serialRead ? nlohmann::ordered_json(id.serialNumber)
                                                          : nlohmann::ordered_json()}});
    }
    print_json(context_.out, {{"meters", meters}});
  }

  CommandContext& context_;
  const Invocation& invocation_;
  Progress progress_;
  std::vector<FoundMeter> found_;
  std::size_t probed_ = 0;
  bool stopped_ = false;
  std::string waitText_;
};

}  // namespace

int run_scan(CommandContext& context) { return Scan(context).run(); }

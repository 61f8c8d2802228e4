#include "device/bus_scan.h"

#include <modbus.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "device/encodings.h"
#include "device/register_map.h"
#include "link/late_answer.h"
#include "link/modbus_error.h"
#include "link/modbus_exception.h"
#include "link/modbus_master.h"
#include "link/serial_port.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

// An identification probe: a one-register read (8 bytes) and its answer (7).
constexpr int kProbeBytes = 8 + 7;
// A request whose answer was another probe's late answer is made again, but
// not without end on a line that keeps carrying late answers.
constexpr int kMostRepeats = 3;
// The wait for a quiet line before a repeat, and after a scan whose last
// request timed out, stops after this many probe waits even on a line that
// never falls quiet.
constexpr int kQuietCapInWaits = 3;

FoundMeter identified(const ScanProbe& probe, std::uint16_t version) {
  FoundMeter found;
  found.slave = probe.slave;
  found.baud = probe.baud;
  found.identification.versionNumber = version;
  found.identification.versionText = safe_split_two_byte_int(version).value();
  found.identification.name = software_name(version);
  return found;
}

// What was wrong with an answer frame that carried no version number.
Failure wrong_answer(const ReadAnswerFrame& frame) {
  if (!frame.crcHolds) return modbus_failure(EMBBADCRC);
  if (frame.exceptionCode == 0) return modbus_failure(EMBBADDATA);
  return modbus_failure(
      known_exception_code(frame.exceptionCode) ? MODBUS_ENOBASE + frame.exceptionCode : EMBBADEXC);
}

}  // namespace

BusScan::BusScan(SerialPort* port, ModbusMaster& master, ScanPlan plan)
    : port_(port),
      master_(master),
      plan_(std::move(plan)),
      masterTimeout_(master.responseTimeout()),
      masterQuietAfterTimeout_(master.quietAfterTimeout()) {
  rates_ = port_ ? plan_.bauds : std::vector<int>{kScanOverTcp};
  if (port_) {
    bitsPerCharacter_ = port_->settings().bitsPerCharacter();
    portBaud_ = port_->settings().baudRate;
  }
  // Each probe goes to another address or rate, and a late answer is told by
  // the address it carries (see takeLateAnswer), so a timeout costs no wait
  // for a quiet line.
  master_.setQuietAfterTimeout(false);
  if (plan_.slaves.empty() || rates_.empty()) complete_ = true;
  finishIfDone();
}

BusScan::BusScan(SerialPort& port, ModbusMaster& master, ScanPlan plan)
    : BusScan(&port, master, std::move(plan)) {}

BusScan::BusScan(ModbusMaster& master, ScanPlan plan) : BusScan(nullptr, master, std::move(plan)) {}

BusScan::~BusScan() { restore(); }

bool BusScan::done() const { return complete_ || stopped_ || lineFailure_.has_value(); }

ScanProbe BusScan::current() const {
  if (slaveIndex_ >= plan_.slaves.size() || rates_.empty()) return {};
  return {plan_.slaves[slaveIndex_], rates_[rateIndex_]};
}

std::size_t BusScan::total() const { return plan_.slaves.size() * rates_.size(); }

microseconds BusScan::probeWait(int baud) const {
  if (baud == kScanOverTcp) return plan_.probeTimeout;
  const double lineSeconds = static_cast<double>(kProbeBytes) * bitsPerCharacter_ / baud;
  return microseconds(static_cast<long long>(std::ceil(lineSeconds * 1e6))) + plan_.probeTimeout;
}

void BusScan::stop() {
  stopped_ = true;
  finishIfDone();
}

Status BusScan::prepare(int baud) {
  if (rateSet_ == baud) return success();
  if (port_)
    if (auto set = port_->setBaudRate(baud); !set) return set;
  if (auto set = master_.setResponseTimeout(probeWait(baud)); !set) return set;
  rateSet_ = baud;
  return success();
}

void BusScan::advance() {
  if (++rateIndex_ < rates_.size()) return;
  rateIndex_ = 0;
  if (++slaveIndex_ >= plan_.slaves.size()) complete_ = true;
}

ProbeOutcome BusScan::next() {
  ProbeOutcome outcome;
  if (done()) return outcome;
  outcome.probe = current();
  // Before the rate changes and before the next request's flush: either
  // would throw away a late answer already on the line.
  takeArrivedAnswers(outcome);
  // A late meter was the first one asked for.
  if (done()) {
    finishIfDone(&outcome);
    return outcome;
  }
  if (auto prepared = prepare(outcome.probe.baud); !prepared) {
    lineFailure_ = prepared.failure();
    outcome.failure = prepared.failure();
    finishIfDone(&outcome);
    return outcome;
  }
  ++probed_;
  advance();
  // The probe before went to this address at another rate and timed out. Its
  // late answer may come in place of this probe's, and looks the same: on a
  // real line only bytes already in a USB adapter when the rate changed can
  // do that.
  std::optional<Unanswered> atOtherRate;
  if (port_ && lastTimedOut_ && !unanswered_.back().serialRead &&
      unanswered_.back().probe.slave == outcome.probe.slave &&
      unanswered_.back().probe.baud != outcome.probe.baud)
    atOtherRate = unanswered_.back();
  Meter meter(&master_, outcome.probe.slave, PROGRAMM_WRITE_ENABLE);
  const auto version = request(meter, Read::Version, outcome);
  const auto versionArrived = Clock::now();
  if (!version) {
    // Silence is no failure worth telling: the address is free.
    if (version.failure().kind != FailureKind::Timeout) noteFailure(version.failure(), outcome);
    finishIfDone(&outcome);
    return outcome;
  }
  FoundMeter found = identified(outcome.probe, version.value());
  const auto serial = request(meter, Read::Serial, outcome);
  if (serial) {
    found.identification.serialNumber = serial.value();
    found.serialRead = true;
  } else if (atOtherRate && serial.failure().kind == FailureKind::Timeout) {
    // A meter that answered at this rate would hear the serial number's read
    // too. Asked once more: silence says that the answer was the late one of
    // the probe at the other rate.
    const auto again = request(meter, Read::Version, outcome);
    if (!again && again.failure().kind == FailureKind::Timeout) {
      answerLate(*atOtherRate, versionArrived, version.value(), std::nullopt, outcome);
      finishIfDone(&outcome);
      return outcome;
    }
    noteFailure(again ? serial.failure() : again.failure(), outcome);
  } else {
    noteFailure(serial.failure(), outcome);
  }
  found_.push_back(found);
  outcome.found = found;
  if (plan_.first && !lineFailure_) complete_ = true;
  finishIfDone(&outcome);
  return outcome;
}

void BusScan::noteFailure(const Failure& failure, ProbeOutcome& outcome) {
  outcome.failure = failure;
  if (failure.kind == FailureKind::PortGone) {
    lineFailure_ = failure;
    complete_ = false;
  }
}

Result<std::uint16_t> BusScan::request(Meter& meter, Read read, ProbeOutcome& outcome) {
  for (int repeat = 0;; ++repeat) {
    const auto sent = Clock::now();
    auto answer = read == Read::Version ? meter.readVersionNumber() : meter.readSerialNumber();
    lastTimedOut_ = !answer && answer.failure().kind == FailureKind::Timeout;
    if (answer || !port_) return answer;
    if (lastTimedOut_) {
      unanswered_.push_back({outcome.probe, read == Read::Serial, sent});
      return answer;
    }
    if (repeat == kMostRepeats ||
        !takeLateAnswer(master_.otherSlaveAnswer(), Clock::now(), outcome))
      return answer;
    // What came in place of this request's answer was an earlier probe's
    // late answer. This request's own answer may still be on its way: the
    // line is left to fall quiet, and the request is made again; a version
    // read is not, when the late answer was the first meter asked for.
    const microseconds wait = probeWait(outcome.probe.baud);
    port_->quiet().expect(wait, wait * kQuietCapInWaits);
    if (done() && read == Read::Version) return modbus_failure(ETIMEDOUT);
  }
}

// Bytes that came after a request timed out and before the next one are a
// late answer: of the request that timed out last, or, when they carry the
// address of an earlier one, of that one.
void BusScan::takeArrivedAnswers(ProbeOutcome& outcome, microseconds waitForFirst) {
  if (!port_ || unanswered_.empty()) return;
  const microseconds wait = probeWait(unanswered_.back().probe.baud);
  const std::vector<std::uint8_t> bytes =
      take_arrived_answer(*port_, Clock::now() + waitForFirst, Clock::now() + waitForFirst + wait);
  const auto looked = Clock::now();
  std::span<const std::uint8_t> rest(bytes);
  while (!rest.empty()) {
    const auto length = read_answer_length(rest);
    if (!length || rest.size() < *length) break;
    const std::vector<std::uint8_t> frame(rest.begin(),
                                          rest.begin() + static_cast<std::ptrdiff_t>(*length));
    if (!takeLateAnswer(frame, looked, outcome)) break;
    rest = rest.subspan(*length);
  }
  if (rest.empty() || !lastTimedOut_) return;
  // What is left is no answer that a probe's address can be read from
  // (another slave's frame, noise): the garbled late answer of the request
  // that timed out last.
  const Unanswered last = unanswered_.back();
  if (last.serialRead) return forget(last);
  const auto frame = read_answer_frame(rest);
  answerLate(last, looked, 0, modbus_failure(frame ? EMBBADSLAVE : EMBBADDATA), outcome);
}

bool BusScan::takeLateAnswer(const std::vector<std::uint8_t>& bytes, Clock::time_point arrived,
                             ProbeOutcome& outcome) {
  const auto frame = read_answer_frame(bytes);
  if (!frame) return false;
  // The latest request to the address it carries that is still unanswered.
  // A frame whose CRC failed is taken the same way: the address may be
  // garbled too, but it is taken only when a request to that address is
  // still unanswered.
  const auto request =
      std::find_if(unanswered_.rbegin(), unanswered_.rend(),
                   [&](const Unanswered& u) { return u.probe.slave == frame->slave; });
  if (request == unanswered_.rend()) return false;
  const Unanswered answered = *request;
  // The serial number's read of a meter found was reported as it failed;
  // its late answer is only kept from spoiling another request.
  if (answered.serialRead) {
    forget(answered);
    return true;
  }
  if (frame->crcHolds && frame->exceptionCode == 0 && frame->values.size() == 1) {
    answerLate(answered, arrived, frame->values.front(), std::nullopt, outcome);
    return true;
  }
  answerLate(answered, arrived, 0, wrong_answer(*frame), outcome);
  return true;
}

void BusScan::forget(const Unanswered& answered) {
  const auto request =
      std::find_if(unanswered_.begin(), unanswered_.end(), [&](const Unanswered& u) {
        return u.probe.slave == answered.probe.slave && u.probe.baud == answered.probe.baud &&
               u.serialRead == answered.serialRead && u.sent == answered.sent;
      });
  if (request == unanswered_.end()) return;
  // Once the request that timed out last has its answer, nothing of it is
  // still to come.
  if (std::next(request) == unanswered_.end()) lastTimedOut_ = false;
  unanswered_.erase(request);
}

void BusScan::answerLate(const Unanswered& answered, Clock::time_point arrived,
                         std::uint16_t version, const std::optional<Failure>& failure,
                         ProbeOutcome& outcome) {
  forget(answered);
  LateAnswer late;
  late.probe = answered.probe;
  late.after = std::chrono::duration_cast<microseconds>(arrived - answered.sent);
  late.failure = failure;
  if (!failure) {
    FoundMeter found = identified(answered.probe, version);
    found.lateAfter = late.after;
    found_.push_back(found);
    late.found = found;
    if (plan_.first) complete_ = true;
  }
  outcome.late.push_back(std::move(late));
}

void BusScan::finishIfDone(ProbeOutcome* outcome) {
  if (!done()) return;
  // The scan has completed (the plan ran out, or the first meter was found)
  // and the last request timed out: its answer may still come, and the line
  // would be left quiet for as long before its next request or its close
  // anyway. It is listened for meanwhile; a probe's answer is reported with
  // its address.
  if (outcome && port_ && complete_ && lastTimedOut_ && !unanswered_.empty()) {
    takeArrivedAnswers(*outcome, probeWait(unanswered_.back().probe.baud));
    // Answered, or quiet for as long as any request's answer is waited out.
    lastTimedOut_ = false;
  }
  restore();
}

void BusScan::restore() {
  if (restored_) return;
  restored_ = true;
  // The last request timed out and its answer may still come: the line's
  // next request, or its close, waits for it as after any other timeout.
  if (port_ && lastTimedOut_) {
    const microseconds wait = probeWait(port_->settings().baudRate);
    port_->quiet().expect(wait, wait * kQuietCapInWaits);
  }
  if (!master_.isClosed()) {
    (void)master_.setResponseTimeout(masterTimeout_);
  }
  master_.setQuietAfterTimeout(masterQuietAfterTimeout_);
  if (port_ && port_->isOpen() && port_->settings().baudRate != portBaud_)
    (void)port_->setBaudRate(portBaud_);
}

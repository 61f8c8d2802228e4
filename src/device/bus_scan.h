#pragma once
// A search of the bus for meters: one identification read (the version
// number, then the serial number of a meter that answered) for each address
// and rate. Reads only, never a write.
//
// Address-major: at each address every rate is tried before the next
// address, so that a meter at a low address is found in seconds whatever its
// rate. The rate is changed on the open port between probes; the port, and
// its claim, are kept for the whole scan.
//
// The scan is driven one probe at a time (next()), so that a caller on one
// thread can do other work between probes (a window stays responsive) and a
// stop takes effect after at most the probe under way.
//
//   SerialPort port;            // configured for the port, any rate, and opened
//   auto master = ModbusMaster::create(port);
//   BusScan scan(port, *master.value(), {slaves, bauds, probeTimeout, first});
//   while (!scan.done()) {
//     show(scan.current(), scan.probed(), scan.total());
//     const ProbeOutcome outcome = scan.next();   // one probe
//     ...                  // outcome.found, outcome.failure, outcome.late
//   }
//   scan.found(), scan.complete(), scan.lineFailure()
//
// A probe waits the line time of its request and answer at the rate being
// tried plus the probe timeout, so that slow rates work as well as fast ones.
// The master does not wait for a quiet line after a probe that timed out, so
// a silent address costs one probe. A slow meter (or a USB adapter's latency)
// may still answer after that: on a serial line the scan takes such an
// answer for what it is by its content (the address it carries, its CRC),
// whether it has arrived before the next probe or in place of the next
// probe's answer, and reports it against its own address as a late answer,
// with the time it took. A probe whose answer was such a late answer is made
// again once the line is quiet, so that a meter at its address is still
// found.
//
// The scan sets the master's response timeout and quiet-after-timeout switch
// and the port's rate; all three are set back as they were when the scan
// ends (completed, stopped, the line lost, or the scan destroyed). A late
// answer that may still be on its way then is waited out before the line's
// next request or its close.

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "device/meter.h"
#include "result.h"

class ModbusMaster;
class SerialPort;

// The "rate" of the one pass over TCP, where the gateway sets the rate.
inline constexpr int kScanOverTcp = 0;

// How long a probe waits for its answer after its line time: the default and
// the range that the command line and the window take.
inline constexpr std::chrono::milliseconds kDefaultProbeTimeout{100};
inline constexpr std::chrono::milliseconds kShortestProbeTimeout{1};
inline constexpr std::chrono::milliseconds kLongestProbeTimeout{10000};

struct ScanPlan {
  std::vector<int> slaves;  // in the order tried
  std::vector<int> bauds;   // in the order tried at each address; unused over TCP
  std::chrono::microseconds probeTimeout = kDefaultProbeTimeout;
  bool first = false;  // stop at the first meter found
};

struct ScanProbe {
  int slave = 1;
  int baud = kScanOverTcp;
};

struct FoundMeter {
  int slave = 1;
  int baud = kScanOverTcp;
  Identification identification;
  bool serialRead = false;  // the serial number's read failed, or was not made, when false
  // Set when the meter answered only after its probe had timed out: the time
  // from the probe to the answer. Its serial number is then not read.
  std::optional<std::chrono::microseconds> lateAfter;
};

// An answer to an earlier probe that came after that probe had timed out.
struct LateAnswer {
  ScanProbe probe;                    // the probe it answers
  std::chrono::microseconds after{};  // from the probe to the answer
  // A meter's good answer; otherwise `failure` says what was wrong with it
  // (an exception, a failed CRC).
  std::optional<FoundMeter> found;
  std::optional<Failure> failure;
};

// What one probe gave. When a late answer ends a scan that stops at the first
// meter, `late` holds it and neither `found` nor `failure` is set; `probe` is
// the probe that was then not made, or whose answer the late one took.
struct ProbeOutcome {
  ScanProbe probe;
  // The meter that answered; none for a silent address.
  std::optional<FoundMeter> found;
  // A failure worth telling (silence is none): a wrong answer at this
  // address, the serial number's read of a meter found, or the line gone or
  // a rate that could not be set (then the scan has ended, see
  // BusScan::lineFailure()).
  std::optional<Failure> failure;
  // Late answers to earlier probes that came since the last probe: before
  // this one, or in place of its answer (this probe was then made again).
  std::vector<LateAnswer> late;
};

class BusScan {
 public:
  // Over a serial port, open at any rate: the scan sets each rate in turn.
  BusScan(SerialPort& port, ModbusMaster& master, ScanPlan plan);
  // Over TCP: one probe for each address.
  BusScan(ModbusMaster& master, ScanPlan plan);
  // Sets back what the scan changed, if it has not ended already.
  ~BusScan();
  BusScan(const BusScan&) = delete;
  BusScan& operator=(const BusScan&) = delete;

  // No probe is left, or the scan was stopped or lost its line.
  bool done() const;
  // The probe that next() makes; valid while !done().
  ScanProbe current() const;
  // Probes made and the probes of the whole plan (a probe made again after a
  // late answer counts once).
  std::size_t probed() const { return probed_; }
  std::size_t total() const;

  // Makes the current probe (a rate change first when it needs one).
  ProbeOutcome next();
  // Ends the scan where it is; it is then not complete.
  void stop();

  // Ended by running out of probes, or at the first meter when asked to.
  bool complete() const { return complete_; }
  // The failure that ended the scan: the line is gone or the rate could not
  // be set.
  const std::optional<Failure>& lineFailure() const { return lineFailure_; }
  // The meters found, late ones among them, in the order they answered.
  const std::vector<FoundMeter>& found() const { return found_; }

  // How long a probe at `baud` waits for its answer.
  std::chrono::microseconds probeWait(int baud) const;
  // The probe timeout of the plan, without the line time.
  std::chrono::microseconds probeTimeout() const { return plan_.probeTimeout; }

 private:
  // A request of the scan that timed out, whose answer may still come.
  struct Unanswered {
    ScanProbe probe;
    bool serialRead = false;  // the serial number's read of a meter found
    std::chrono::steady_clock::time_point sent;
  };
  enum class Read { Version, Serial };

  BusScan(SerialPort* port, ModbusMaster& master, ScanPlan plan);
  Status prepare(int baud);
  void advance();
  Result<std::uint16_t> request(Meter& meter, Read read, ProbeOutcome& outcome);
  // Takes what arrived since the last request as late answers, waiting
  // `waitForFirst` for it to begin.
  void takeArrivedAnswers(ProbeOutcome& outcome,
                          std::chrono::microseconds waitForFirst = std::chrono::microseconds{0});
  // Takes a frame apart as a late answer of an earlier request; false when
  // it answers none of them.
  bool takeLateAnswer(const std::vector<std::uint8_t>& frame,
                      std::chrono::steady_clock::time_point arrived, ProbeOutcome& outcome);
  // The request has its answer: `version`, or the failure of a wrong one.
  void answerLate(const Unanswered& answered, std::chrono::steady_clock::time_point arrived,
                  std::uint16_t version, const std::optional<Failure>& failure,
                  ProbeOutcome& outcome);
  void forget(const Unanswered& answered);
  void noteFailure(const Failure& failure, ProbeOutcome& outcome);
  // Once the scan is done: if it completed and `outcome` takes it, listens
  // for the last request's late answer; then sets back what the scan changed.
  void finishIfDone(ProbeOutcome* outcome = nullptr);
  void restore();

  SerialPort* port_;
  ModbusMaster& master_;
  ScanPlan plan_;
  std::vector<int> rates_;
  int bitsPerCharacter_ = 0;  // taken from the port when the scan starts
  std::size_t slaveIndex_ = 0;
  std::size_t rateIndex_ = 0;
  std::size_t probed_ = 0;
  std::optional<int> rateSet_;
  bool stopped_ = false;
  bool complete_ = false;
  std::optional<Failure> lineFailure_;
  std::vector<FoundMeter> found_;
  std::vector<Unanswered> unanswered_;
  // Whether the last request timed out: its answer may still come.
  bool lastTimedOut_ = false;

  // What the scan changes, as it was before.
  std::chrono::microseconds masterTimeout_;
  bool masterQuietAfterTimeout_;
  int portBaud_ = 0;
  bool restored_ = false;
};

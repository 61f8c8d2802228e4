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
//     ...                                         // outcome.found, outcome.failure
//   }
//   scan.found(), scan.complete(), scan.lineFailure()
//
// A probe waits the line time of its request and answer at the rate being
// tried plus the probe timeout, so that slow rates work as well as fast ones.
// The master does not wait for a quiet line after a probe that timed out: the
// next probe goes to another address or rate, and libmodbus refuses an answer
// from another slave. So a silent address costs one probe.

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

// The rates tried when none are named.
inline const std::vector<int> kScanDefaultBauds = {4800, 9600, 19200, 57600, 115200};

struct ScanPlan {
  std::vector<int> slaves;  // in the order tried
  std::vector<int> bauds;   // in the order tried at each address; unused over TCP
  std::chrono::microseconds probeTimeout = std::chrono::milliseconds(100);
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
  bool serialRead = false;  // the serial number's read failed when false
};

// What one probe gave.
struct ProbeOutcome {
  ScanProbe probe;
  // The meter that answered; none for a silent address.
  std::optional<FoundMeter> found;
  // A failure worth telling (silence is none): a wrong answer at this
  // address, the serial number's read of a meter found, or the line gone
  // (then the scan has ended, see BusScan::lineFailure()).
  std::optional<Failure> failure;
};

class BusScan {
 public:
  // Over a serial port, open at any rate: the scan sets each rate in turn.
  BusScan(SerialPort& port, ModbusMaster& master, ScanPlan plan);
  // Over TCP: one probe for each address.
  BusScan(ModbusMaster& master, ScanPlan plan);

  // No probe is left, or the scan was stopped or lost its line.
  bool done() const;
  // The probe that next() makes; valid while !done().
  ScanProbe current() const;
  // Probes made and the probes of the whole plan.
  std::size_t probed() const { return probed_; }
  std::size_t total() const;

  // Makes the current probe (a rate change first when it needs one).
  ProbeOutcome next();
  // Ends the scan where it is; it is then not complete.
  void stop() { stopped_ = true; }

  // Ended by running out of probes, or at the first meter when asked to.
  bool complete() const { return complete_; }
  // The failure that ended the scan: the line is gone or the rate could not
  // be set.
  const std::optional<Failure>& lineFailure() const { return lineFailure_; }
  const std::vector<FoundMeter>& found() const { return found_; }

  // How long a probe at `baud` waits for its answer.
  std::chrono::microseconds probeWait(int baud) const;

 private:
  BusScan(SerialPort* port, ModbusMaster& master, ScanPlan plan);
  Status prepare(int baud);
  void advance();

  SerialPort* port_;
  ModbusMaster& master_;
  ScanPlan plan_;
  std::vector<int> rates_;
  int bitsPerByte_ = 10;
  std::size_t slaveIndex_ = 0;
  std::size_t rateIndex_ = 0;
  std::size_t probed_ = 0;
  std::optional<int> rateSet_;
  bool stopped_ = false;
  bool complete_ = false;
  std::optional<Failure> lineFailure_;
  std::vector<FoundMeter> found_;
};

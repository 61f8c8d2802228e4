#pragma once
// A snapshot's work with the meter, one workflow for the window and the
// command line alike:
//
//   take_snapshot()                the identification and the four parameters
//                                  read now (the window's Save, `snapshot`);
//   SnapshotWorkflow work(meter, snapshot)
//                                  a snapshot (load_snapshot()) against the
//                                  meter (Compare and Restore, `diff` and
//                                  `restore`):
//     work.checkMeter()            the meter's serial number, held against
//                                  the snapshot's;
//     work.readParameters()        the four parameters read now;
//     work.comparison(), plan()    all four side by side, and what differs;
//     work.restore()               what differs written, each parameter with
//                                  the write enable and a read-back.
//
// Another meter's snapshot (another serial number) is the caller's to refuse
// or to go on with, and restore() writes to another meter only after the
// caller has agreed (agreeToOtherMeter()): its values would turn this meter
// into a copy of another, and its differences would pass for this meter's
// drift.
//
// Every value read from the meter, read-backs included, is handed back with
// the slave it came from and when its answer came, in the order read, also
// when a later read failed: a caller can show each as that meter's value at
// that moment.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/checked_write.h"
#include "device/meter.h"
#include "device/snapshot.h"
#include "result.h"

// One register value read from the meter.
struct MeterReading {
  int address;  // the register: reg::kSwVersion, reg::kSerialNumber or a parameter's
  std::uint16_t value;
  int slave;
  std::chrono::system_clock::time_point readAt;  // when its answer came
};

// The identification and the four parameters read now, stamped with the tool
// and the time given. On a failure `failedParameter` names the parameter whose
// read failed, and stays empty when the identification's did. Each value read
// is appended to `readings`, when given, as it comes.
Result<Snapshot> take_snapshot(Meter& meter, std::string tool, std::string time,
                               std::optional<Parameter>* failedParameter,
                               std::vector<MeterReading>* readings = nullptr);

// What a restore did.
struct RestoreOutcome {
  // The writes made, in the plan's order; the last may have failed.
  std::vector<ParameterWrite> writes;
  // The plan's parameters that were not written: those after a stop, or after
  // a write that failed on the line.
  std::vector<ParameterComparison> notWritten;
  // The caller asked to stop before all were written.
  bool stopped = false;

  bool complete() const { return notWritten.empty(); }
};

// What a restore asks of its caller. Both may be empty.
struct RestoreHooks {
  // Looked at before each write, never within one: a write once begun
  // (write enable, value, read-back) is finished, so that the meter is never
  // left with a write enable alone.
  std::function<bool()> stopRequested;
  // Called after each write, to show it as it is made.
  std::function<void(const ParameterWrite&)> written;
};

class SnapshotWorkflow {
 public:
  // Nothing is sent until a step is called.
  SnapshotWorkflow(Meter& meter, Snapshot snapshot);

  const Snapshot& snapshot() const { return snapshot_; }

  // The meter's serial number, read now.
  Status checkMeter();
  // After checkMeter(): the serial number read, and whether it is not the
  // snapshot's.
  std::uint16_t serialNumber() const { return serialNumber_.value_or(0); }
  bool otherMeter() const;
  // "the snapshot is of the meter with serial number 1234, this meter's is
  // 5678"; none for the snapshot's own meter.
  std::optional<std::string> otherMeterText() const;
  // The caller has agreed to go on with another meter's snapshot.
  void agreeToOtherMeter() { otherMeterAgreed_ = true; }

  // The four parameters, read now; on a failure `failed` names the one whose
  // read failed.
  Status readParameters(Parameter* failed);
  // After readParameters(): all four parameters, the snapshot's value beside
  // the meter's, in the order of kParameters; and those that differ, which is
  // what restore() writes.
  std::vector<ParameterComparison> comparison() const;
  std::vector<ParameterComparison> plan() const;

  // Writes the plan, in its order, each parameter with the write enable, the
  // value and a read-back, and ends at the first write that fails on the line
  // (the rest would fail the same way). Refused, with nothing sent, before
  // checkMeter() and readParameters() have succeeded, and for another meter
  // before agreeToOtherMeter().
  Result<RestoreOutcome> restore(const RestoreHooks& hooks = {});

  // Every value read so far, oldest first.
  const std::vector<MeterReading>& readings() const { return readings_; }

 private:
  Meter& meter_;
  Snapshot snapshot_;
  std::optional<std::uint16_t> serialNumber_;
  std::optional<ParameterValues> parameters_;
  bool otherMeterAgreed_ = false;
  std::vector<MeterReading> readings_;
};

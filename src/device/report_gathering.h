#pragma once
// The reads of a commissioning report, one workflow for the window and the
// command line. The caller fills the typed header (technician, site, notes,
// tool, time) and calls the steps in the order of a visit:
//
//   ReportGathering gathering(meter, connection, cause);
//   gathering.readIdentification();
//   gathering.takeAsFoundFrom(snapshot, file)   the as-found record, or
//   gathering.readAsFound()                     the first read, now
//   gathering.readAsLeft();
//   gathering.startRun(seconds);
//   while (auto due = gathering.nextSampleDue()) { wait until *due; takeSample(); }
//   gathering.endRun(stopped);
//
// The command line waits between samples itself; the window takes each sample
// from an event, between the operator's other events, as the trend does.
// Every value is read now; one that fails is left empty and its failure
// recorded, and the other reads go on.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "device/commissioning_report.h"
#include "device/measurement_rows.h"
#include "device/meter.h"
#include "device/poll_statistics.h"
#include "device/snapshot.h"
#include "device/value_figures.h"

// The measurement run's length, in seconds.
inline constexpr int kReportRunSecondsMin = 1;
inline constexpr int kReportRunSecondsMax = 3600;
inline constexpr int kReportRunSecondsDefault = 60;
// One sample a second: a sample at the run's start and one each second after,
// the last at its length, so that the volume at start and end span the run.
inline constexpr std::chrono::seconds kReportSampleInterval{1};

class ReportGathering {
 public:
  // The failure in the front end's words.
  using Cause = std::function<std::string(const Failure&)>;

  ReportGathering(Meter& meter, ReportConnection connection, Cause cause);

  CommissioningReport& report() { return report_; }
  const CommissioningReport& report() const { return report_; }

  void readIdentification();
  // The as-found values from a parameter file written earlier (the
  // technician's record on arrival). A file of another meter is marked in the
  // report once the identification is read.
  void takeAsFoundFrom(const Snapshot& snapshot, std::string fileName);
  // The parameters as found: those read earlier in this connection (the
  // window's first reads), one per parameter in the order of kParameters,
  // and the others read now.
  using EarlierReads = std::array<std::optional<std::uint16_t>, kParameters.size()>;
  void readAsFound(const EarlierReads& earlier = {});
  // The four parameters read now, as left.
  void readAsLeft();

  void startRun(std::chrono::seconds planned);
  // When the next sample is due; none once the run has its samples.
  std::optional<std::chrono::steady_clock::time_point> nextSampleDue() const;
  long samplesTaken() const { return statistics_.samples(); }
  long samplesPlanned() const { return runSamples_; }
  // Flow, velocity and volume read now, each on its own.
  Sample takeSample();
  // The run's figures into the report; `stopped` when the operator ended it early.
  void endRun(bool stopped);

 private:
  std::optional<std::uint16_t> readParameter(ReportStep step, Parameter parameter);
  void checkAsFoundMeter();
  void addSampleFailure(int column, const std::string& cause);

  Meter& meter_;
  Cause cause_;
  CommissioningReport report_;
  std::optional<std::uint16_t> asFoundSerial_;
  std::chrono::steady_clock::time_point runStart_{};
  std::chrono::steady_clock::time_point lastSample_{};
  long runSamples_ = 0;  // planned
  PollStatistics statistics_;
  ValueFiguresAccumulator flow_;
  ValueFiguresAccumulator velocity_;
};

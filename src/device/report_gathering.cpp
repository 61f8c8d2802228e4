/*
 * Fills a commissioning report step by step from a meter held by reference, which must outlive
 * this object. A failed read adds an entry to the report's failures and leaves its value empty,
 * and the later steps can still run. During a run the sample count in statistics_ decides when the
 * next sample is due, which one is first and what number a failure gets. startRun resets that
 * state, and endRun copies the figures into the report.
 */
#include "device/report_gathering.h"

#include <utility>

ReportGathering::ReportGathering(Meter& meter, ReportConnection connection, Cause cause)
    : meter_(meter), cause_(std::move(cause)) {
  report_.connection = std::move(connection);
}

void ReportGathering::readIdentification() {
  auto identification = meter_.readIdentification();
  if (!identification) {
    report_.failures.push_back(
        {ReportStep::Identification, std::nullopt, 0, 0, 1, cause_(identification.failure())});
    return;
  }
  report_.meter = identification.value();
  // Also called when the file is taken, so identification and file may come in either order; the
  // serials are compared once both are known.
  checkAsFoundMeter();
}

void ReportGathering::takeAsFoundFrom(const Snapshot& snapshot, std::string fileName) {
  report_.asFoundSource = AsFoundSource::File;
  report_.asFoundFile = std::move(fileName);
  report_.asFoundTime = snapshot.time;
  for (std::size_t i = 0; i < kParameters.size(); ++i)
    report_.parameters[i].asFound = snapshot.raw[i];
  asFoundSerial_ = snapshot.meter.serialNumber;
  checkAsFoundMeter();
}

// Another meter's values are no as-found record of this one: the report says
// whose they are.
void ReportGathering::checkAsFoundMeter() {
  if (asFoundSerial_ && report_.meter && *asFoundSerial_ != report_.meter->serialNumber)
    report_.asFoundOtherSerial = asFoundSerial_;
  else
    report_.asFoundOtherSerial.reset();
}

void ReportGathering::readAsFound(const EarlierReads& earlier) {
  report_.asFoundSource = AsFoundSource::FirstRead;
  // An earlier read counts by being present, not by its value: a stored 0 is kept and sends no
  // request.
  for (std::size_t i = 0; i < kParameters.size(); ++i)
    report_.parameters[i].asFound =
        earlier[i] ? earlier[i] : readParameter(ReportStep::AsFound, kParameters[i].id);
}

void ReportGathering::readAsLeft() {
  for (std::size_t i = 0; i < kParameters.size(); ++i)
    report_.parameters[i].asLeft = readParameter(ReportStep::AsLeft, kParameters[i].id);
}

std::optional<std::uint16_t> ReportGathering::readParameter(ReportStep step, Parameter parameter) {
  const auto value = meter_.readParameter(parameter);
  if (value) return value.value();
  report_.failures.push_back({step, parameter, 0, 0, 1, cause_(value.failure())});
  return std::nullopt;
}

void ReportGathering::startRun(std::chrono::seconds planned) {
  report_.run = ReportRun{};
  report_.run.planned = planned;
  // Both ends of the run are sampled: 60 s at one sample a second makes 60 + 1 = 61.
  runSamples_ = static_cast<long>(planned / kReportSampleInterval) + 1;
  statistics_ = PollStatistics{};
  flow_ = ValueFiguresAccumulator{};
  velocity_ = ValueFiguresAccumulator{};
}

std::optional<std::chrono::steady_clock::time_point> ReportGathering::nextSampleDue() const {
  const long taken = statistics_.samples();
  if (taken >= runSamples_) return std::nullopt;
  if (taken == 0) return std::chrono::steady_clock::now();
  // Counted from the run's start, not from the previous sample, so one slow read does not push
  // back the rest: after 3 samples the next is due at 3 s.
  return runStart_ + taken * kReportSampleInterval;
}

Sample ReportGathering::takeSample() {
  const auto started = std::chrono::steady_clock::now();
  // The run begins with its first sample, so time passed since startRun does not count.
  if (statistics_.samples() == 0) runStart_ = started;
  lastSample_ = started;
  const Sample values = read_sample(meter_, cause_);
  // Failures go in before addSample raises the count, because addSampleFailure adds 1 to it to
  // number this sample.
  for (std::size_t column = 0; column < values.size(); ++column)
    if (values[column].failure) addSampleFailure(static_cast<int>(column), values[column].cause);

  statistics_.addSample(values);
  if (values[0].value) flow_.add(*values[0].value);
  if (values[1].value) velocity_.add(*values[1].value);
  // The volume at the start is the first sample's; a first sample whose
  // volume failed leaves it not read rather than taking a later one.
  if (statistics_.samples() == 1) report_.run.volumeStart = values[2].value;
  // Overwritten by each sample, so a failed last volume leaves the end not read.
  report_.run.volumeEnd = values[2].value;
  return values;
}

void ReportGathering::addSampleFailure(int column, const std::string& cause) {
  const long sample = statistics_.samples() + 1;
  // The same cause in the same column shares one entry: flow timing out alike in samples 3, 4 and
  // 9 gives count 3, first sample 3.
  for (ReportFailure& failure : report_.failures)
    if (failure.step == ReportStep::Sample && failure.column == column && failure.cause == cause) {
      ++failure.count;
      return;
    }
  report_.failures.push_back({ReportStep::Sample, std::nullopt, column, sample, 1, cause});
}

void ReportGathering::endRun(bool stopped) {
  ReportRun& run = report_.run;
  run.samples = statistics_.samples();
  run.failedSamples = statistics_.failures();
  run.stopped = stopped;
  // Measured between the starts of the first and last samples, so a single sample spans 0 s.
  run.seconds =
      run.samples > 1 ? std::chrono::duration<double>(lastSample_ - runStart_).count() : 0.0;
  run.flow = flow_.figures();
  run.velocity = velocity_.figures();
  if (run.samples == 0) {
    run.volumeStart.reset();
    run.volumeEnd.reset();
  }
}

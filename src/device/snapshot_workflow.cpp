/*
 * Reads a meter's identification and parameters into a snapshot, or holds a loaded snapshot
 * against a meter and writes the differences back. Values that come from the meter pass through
 * keep(), which stamps them with slave and time. In SnapshotWorkflow, checkMeter() and
 * readParameters() fill two optionals, from which otherMeterText(), comparison() and plan() are
 * worked out on demand without touching the line. restore() needs both optionals set, and consent
 * when the serial numbers differ.
 */
#include "device/snapshot_workflow.h"

#include "device/encodings.h"
#include "device/register_map.h"

namespace {

// A value just read: its answer has come now.
void keep(std::vector<MeterReading>* readings, const Meter& meter, int address,
          std::uint16_t value) {
  // take_snapshot() passes its caller's pointer on, which is null when no readings are wanted; the
  // workflow passes its own list.
  if (readings)
    readings->push_back({address, value, meter.slave(), std::chrono::system_clock::now()});
}

// The four parameters in the order of kParameters, each kept as it comes.
Result<ParameterValues> read_parameters(Meter& meter, Parameter* failed,
                                        std::vector<MeterReading>* readings) {
  // A failed read discards this array, but the values read before it stay in `readings`.
  ParameterValues values{};
  for (std::size_t i = 0; i < kParameters.size(); ++i) {
    const auto raw = meter.readParameter(kParameters[i].id);
    if (!raw) {
      *failed = kParameters[i].id;
      return raw.failure();
    }
    keep(readings, meter, kParameters[i].address, raw.value());
    values[i] = raw.value();
  }
  return values;
}

}  // namespace

Result<Snapshot> take_snapshot(Meter& meter, std::string tool, std::string time,
                               std::optional<Parameter>* failedParameter,
                               std::vector<MeterReading>* readings) {
  // Cleared first, so that a failed identification leaves it empty even when the caller passes one
  // already set.
  failedParameter->reset();
  Snapshot snapshot;
  snapshot.tool = std::move(tool);
  snapshot.time = std::move(time);
  snapshot.slave = meter.slave();
  // The version number and the serial number one by one, as the window's
  // identification read takes them, so that each is handed back with the
  // moment of its own answer.
  const auto version = meter.readVersionNumber();
  if (!version) return version.failure();
  keep(readings, meter, reg::kSwVersion, version.value());
  // Split before the serial number is asked for: a version that cannot be split ends the snapshot
  // with its reading already kept.
  const auto versionText = safe_split_two_byte_int(version.value());
  if (!versionText) return versionText.failure();
  const auto serial = meter.readSerialNumber();
  if (!serial) return serial.failure();
  keep(readings, meter, reg::kSerialNumber, serial.value());
  snapshot.meter = {version.value(), software_name(version.value()), versionText.value(),
                    serial.value()};
  // Only a starting value: read_parameters() overwrites it before each failure it returns, and it
  // is handed on only then.
  Parameter failed = Parameter::Kq;
  const auto values = read_parameters(meter, &failed, readings);
  if (!values) {
    *failedParameter = failed;
    return values.failure();
  }
  snapshot.raw = values.value();
  return snapshot;
}

SnapshotWorkflow::SnapshotWorkflow(Meter& meter, Snapshot snapshot)
    : meter_(meter), snapshot_(std::move(snapshot)) {}

Status SnapshotWorkflow::checkMeter() {
  const auto serial = meter_.readSerialNumber();
  if (!serial) return serial.failure();
  keep(&readings_, meter_, reg::kSerialNumber, serial.value());
  serialNumber_ = serial.value();
  return success();
}

bool SnapshotWorkflow::otherMeter() const { return otherMeterText().has_value(); }

std::optional<std::string> SnapshotWorkflow::otherMeterText() const {
  if (!serialNumber_) return std::nullopt;
  return serial_number_mismatch(snapshot_, *serialNumber_);
}

Status SnapshotWorkflow::readParameters(Parameter* failed) {
  auto values = read_parameters(meter_, failed, &readings_);
  if (!values) return values.failure();
  // Set only once all four reads succeeded, so comparison() and plan() never see a partial set.
  parameters_ = values.value();
  return success();
}

std::vector<ParameterComparison> SnapshotWorkflow::comparison() const {
  return parameters_ ? compare_with_meter(snapshot_, *parameters_)
                     : std::vector<ParameterComparison>{};
}

// An empty plan means either that nothing differs or that the parameters were not read yet;
// restore() tells the two apart by testing parameters_ itself.
std::vector<ParameterComparison> SnapshotWorkflow::plan() const {
  return parameters_ ? restore_plan(snapshot_, *parameters_) : std::vector<ParameterComparison>{};
}

Result<RestoreOutcome> SnapshotWorkflow::restore(const RestoreHooks& hooks) {
  if (!serialNumber_ || !parameters_)
    return Failure{"the meter was not checked against the snapshot; nothing written"};
  if (otherMeter() && !otherMeterAgreed_) return Failure{*otherMeterText() + "; nothing written"};
  // Taken once, from the values readParameters() got. The writes below do not update parameters_,
  // so plan() gives the same steps afterwards until the parameters are read again.
  const std::vector<ParameterComparison> steps = plan();
  RestoreOutcome outcome;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (hooks.stopRequested && hooks.stopRequested()) {
      outcome.stopped = true;
      // The step at i has not been begun, so it counts as not written: with three steps and a stop
      // at i = 1, `writes` has one entry and `notWritten` two.
      outcome.notWritten.assign(steps.begin() + static_cast<std::ptrdiff_t>(i), steps.end());
      break;
    }
    const ParameterComparison& step = steps[i];
    ParameterWrite write = write_and_read_back(meter_, step.parameter, step.meter, step.snapshot);
    if (write.readBack)
      keep(&readings_, meter_, parameter_info(step.parameter).address, *write.readBack);
    outcome.writes.push_back(write);
    if (hooks.written) hooks.written(write);
    // A write that failed on the line ends the restore: the rest would fail
    // the same way.
    if (write.failure) {
      // Starts one past i, since the failed step is already in `writes`.
      outcome.notWritten.assign(steps.begin() + static_cast<std::ptrdiff_t>(i) + 1, steps.end());
      break;
    }
  }
  return outcome;
}

#include "device/bus_scan.h"

#include <cmath>

#include "device/encodings.h"
#include "device/register_map.h"
#include "link/modbus_master.h"
#include "link/serial_port.h"

namespace {

// An identification probe: a one-register read (8 bytes) and its answer (7).
constexpr int kProbeBytes = 8 + 7;

int bits_per_byte(const LineSettings& settings) {
  return 1 + settings.dataBits + (settings.parity == 'N' ? 0 : 1) + settings.stopBits;
}

}  // namespace

BusScan::BusScan(SerialPort* port, ModbusMaster& master, ScanPlan plan)
    : port_(port), master_(master), plan_(std::move(plan)) {
  rates_ = port_ ? plan_.bauds : std::vector<int>{kScanOverTcp};
  if (port_) bitsPerByte_ = bits_per_byte(port_->settings());
  // Each probe goes to another address or rate: a timeout leaves nothing on
  // the line that the next probe could take for its answer.
  master_.setQuietAfterTimeout(false);
  if (plan_.slaves.empty() || rates_.empty()) complete_ = true;
}

BusScan::BusScan(SerialPort& port, ModbusMaster& master, ScanPlan plan)
    : BusScan(&port, master, std::move(plan)) {}

BusScan::BusScan(ModbusMaster& master, ScanPlan plan) : BusScan(nullptr, master, std::move(plan)) {}

bool BusScan::done() const { return complete_ || stopped_ || lineFailure_.has_value(); }

ScanProbe BusScan::current() const {
  if (slaveIndex_ >= plan_.slaves.size() || rates_.empty()) return {};
  return {plan_.slaves[slaveIndex_], rates_[rateIndex_]};
}

std::size_t BusScan::total() const { return plan_.slaves.size() * rates_.size(); }

std::chrono::microseconds BusScan::probeWait(int baud) const {
  if (baud == kScanOverTcp) return plan_.probeTimeout;
  const double lineSeconds = static_cast<double>(kProbeBytes) * bitsPerByte_ / baud;
  return std::chrono::microseconds(static_cast<long long>(std::ceil(lineSeconds * 1e6))) +
         plan_.probeTimeout;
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
  if (auto prepared = prepare(outcome.probe.baud); !prepared) {
    lineFailure_ = prepared.failure();
    outcome.failure = prepared.failure();
    return outcome;
  }
  ++probed_;
  advance();
  Meter meter(&master_, outcome.probe.slave, PROGRAMM_WRITE_ENABLE);
  const auto version = meter.readVersionNumber();
  if (!version) {
    const Failure& failure = version.failure();
    if (failure.kind == FailureKind::Timeout) return outcome;
    outcome.failure = failure;
    if (failure.kind == FailureKind::PortGone) {
      lineFailure_ = failure;
      complete_ = false;
    }
    return outcome;
  }
  FoundMeter found;
  found.slave = outcome.probe.slave;
  found.baud = outcome.probe.baud;
  found.identification.versionNumber = version.value();
  found.identification.versionText = safe_split_two_byte_int(version.value()).value();
  found.identification.name = software_name(version.value());
  const auto serial = meter.readSerialNumber();
  if (serial) {
    found.identification.serialNumber = serial.value();
    found.serialRead = true;
  } else {
    outcome.failure = serial.failure();
    if (serial.failure().kind == FailureKind::PortGone) {
      lineFailure_ = serial.failure();
      complete_ = false;
    }
  }
  found_.push_back(found);
  outcome.found = found;
  if (plan_.first && !lineFailure_) complete_ = true;
  return outcome;
}

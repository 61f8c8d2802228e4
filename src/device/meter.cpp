#include "device/meter.h"

#include <utility>

#include "device/encodings.h"
#include "device/register_map.h"

Meter::Meter(ModbusMaster* master, int slave, std::uint16_t writeEnableCode)
    : requests_(master, slave, writeEnableCode) {}

Result<std::uint16_t> Meter::readOne(int address) {
  const auto words = requests_.read(address, 1);
  if (!words) return words.failure();
  return words.value()[0];
}

Result<float> Meter::readFloat(int address) {
  const auto words = requests_.read(address, 2);
  if (!words) return words.failure();
  return registers_to_float(words.value()[0], words.value()[1]);
}

Result<std::uint16_t> Meter::readVersionNumber() { return readOne(reg::kSwVersion); }

Result<std::uint16_t> Meter::readSerialNumber() { return readOne(reg::kSerialNumber); }

Result<Identification> Meter::readIdentification() {
  const auto version = readVersionNumber();
  if (!version) return version.failure();
  const auto text = safe_split_two_byte_int(version.value());
  if (!text) return text.failure();
  const auto serial = readSerialNumber();
  if (!serial) return serial.failure();
  return Identification{version.value(), software_name(version.value()), text.value(),
                        serial.value()};
}

Result<float> Meter::readFlow() { return readFloat(reg::kFlowRate); }

Result<float> Meter::readVelocity() { return readFloat(reg::kFlowVelocity); }

// The volume is an integer part and a fraction in two register pairs, and
// the register map allows only one pair a request, so the two are taken at
// two moments. A total that rolls over to the next whole unit between them
// would join the old integer part to the new fraction (or the other way
// round) and step back or jump by almost a whole unit. So the integer part is
// read before and after the fraction, as a sequence lock reads its counter:
// when it did not move, the fraction was taken while the integer part held
// that value and the two belong together. When it moved, the newer integer
// part is the "before" of another fraction.
Result<double> Meter::readVolume() {
  auto integer = requests_.read(reg::kVolumeInteger, 2);
  if (!integer) return integer.failure();
  for (int round = 0; round < kVolumeRounds; ++round) {
    const auto fraction = requests_.read(reg::kVolumeFraction, 2);
    if (!fraction) return fraction.failure();
    auto again = requests_.read(reg::kVolumeInteger, 2);
    if (!again) return again.failure();
    if (again.value() == integer.value())
      return volume_from_registers(integer.value()[0], integer.value()[1], fraction.value()[0],
                                   fraction.value()[1]);
    integer = std::move(again);
  }
  return Failure{"the volume kept moving while it was read"};
}

Result<Measurements> Meter::readMeasurements() {
  const auto flow = readFlow();
  if (!flow) return flow.failure();
  const auto velocity = readVelocity();
  if (!velocity) return velocity.failure();
  const auto volume = readVolume();
  if (!volume) return volume.failure();
  return Measurements{flow.value(), velocity.value(), volume.value()};
}

Result<std::uint16_t> Meter::readParameter(Parameter parameter) {
  return readOne(parameter_info(parameter).address);
}

Status Meter::writeParameter(Parameter parameter, std::uint16_t value, WriteStep* failedAt) {
  return requests_.writeParameter(parameter_info(parameter).address, value, failedAt);
}

Result<std::vector<std::uint16_t>> Meter::readRegisters(int address, int count) {
  return requests_.read(address, count);
}

Status Meter::writeRegister(int address, std::uint16_t value, bool unlock, WriteStep* failedAt) {
  if (!unlock) {
    if (failedAt) *failedAt = WriteStep::Value;
    return requests_.writeRegister(address, value);
  }
  return requests_.writeParameter(address, value, failedAt);
}

Result<std::uint16_t> Meter::writeParameterAndReadBack(Parameter parameter, std::uint16_t value) {
  if (auto written = writeParameter(parameter, value); !written) return written.failure();
  return readParameter(parameter);
}

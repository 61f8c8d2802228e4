#pragma once
// One meter on the line, as a technician thinks of it: its identification,
// its live measurements and its four parameters. Every register is decoded
// here, once, for the window and the command line alike. Each call sends its
// requests at once and keeps nothing: between calls the meter may change any
// register.

#include <cstdint>
#include <string>
#include <vector>

#include "device/parameters.h"
#include "device/request_rules.h"
#include "result.h"

class ModbusMaster;

// How often the volume read tries to find its integer part standing still
// around the fraction before it gives up.
constexpr int kVolumeRounds = 3;

struct Identification {
  std::uint16_t versionNumber = 0;
  std::string name;         // the software name, empty for older software
  std::string versionText;  // "01.06.02"
  std::uint16_t serialNumber = 0;
};

struct Measurements {
  float flow = 0;      // m3/h
  float velocity = 0;  // m/s
  double volume = 0;   // integer and fractional part added
};

class Meter {
 public:
  Meter(ModbusMaster* master, int slave, std::uint16_t writeEnableCode);

  int slave() const { return requests_.slave(); }

  Result<std::uint16_t> readVersionNumber();
  Result<std::uint16_t> readSerialNumber();
  // The version number, then the serial number: two requests.
  Result<Identification> readIdentification();

  Result<float> readFlow();
  Result<float> readVelocity();
  // The integer part, the fraction and the integer part again, each pair of
  // registers in a request of its own: three requests when the integer part
  // stood still, so that the two parts belong to one total (see meter.cpp).
  // When it moved, the fraction and the integer part are read once more, at
  // most kVolumeRounds times in all; then the read fails.
  Result<double> readVolume();
  Result<Measurements> readMeasurements();

  Result<std::uint16_t> readParameter(Parameter parameter);
  // The write enable, then the value; no read-back. `failedAt`, when given,
  // tells which of the two failed.
  Status writeParameter(Parameter parameter, std::uint16_t value, WriteStep* failedAt = nullptr);
  // The write enable, the value, then a read-back: the value the meter holds
  // afterwards, which the caller compares with what it wrote.
  Result<std::uint16_t> writeParameterAndReadBack(Parameter parameter, std::uint16_t value);

  // Any run of holding registers (function 3), for looking at a register the
  // tool does not know.
  Result<std::vector<std::uint16_t>> readRegisters(int address, int count);
  // Function 6 to any register, outside the parameter rules; with `unlock`
  // the write-enable code goes first. `failedAt` as for writeParameter.
  Status writeRegister(int address, std::uint16_t value, bool unlock,
                       WriteStep* failedAt = nullptr);

 private:
  Result<std::uint16_t> readOne(int address);
  Result<float> readFloat(int address);

  MeterRequests requests_;
};

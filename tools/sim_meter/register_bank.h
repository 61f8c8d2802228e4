#pragma once
// The meter's holding registers: parameters that the tool may write after the
// write-enable code, identification, and live measurements.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "distinct_values.h"
#include "meter_model.h"
#include "request.h"

constexpr std::uint16_t kDefaultSerialNumber = 1234;

struct BankSettings {
  std::uint16_t writeEnableCode = 0;
  double flowSetPoint = 12.5;
  double volumePerSecond = 0.0;         // 0: the volume follows the flow
  std::map<int, std::uint16_t> pinned;  // raw values that override the defaults
  std::uint16_t serialNumber = kDefaultSerialNumber;
  bool distinctValues = false;  // every readable register from DistinctValues
};

// The answer to one request, and whether a write was acknowledged but ignored.
struct BankAnswer {
  std::vector<std::uint8_t> pdu;      // function code and data, or an exception
  std::optional<std::uint16_t> kept;  // the value an ignored write left in place
};

class RegisterBank {
 public:
  explicit RegisterBank(const BankSettings& settings);

  static bool isReadable(int address);

  // Acts on a request for this meter, `seconds` after start. With
  // `ignoreWrites` a parameter write that would be stored is acknowledged
  // without storing it.
  BankAnswer handle(const Request& request, double seconds, bool ignoreWrites);

  // A request that reached the meter but was not acted on still ends a write enable.
  void passOver() { writeEnabled_ = false; }

 private:
  std::vector<std::uint8_t> read(const Request& request, double seconds);
  BankAnswer write(const Request& request, bool writeEnabled, bool ignoreWrites);
  std::optional<std::uint16_t> valueOf(int address) const;
  void sampleMeasurements(double seconds);

  BankSettings settings_;
  MeterModel model_;
  DistinctValues distinct_;
  std::map<int, std::uint16_t> stored_;  // parameters and identification
  std::map<int, std::uint16_t> live_;    // measurements as last sampled
  bool writeEnabled_ = false;
};

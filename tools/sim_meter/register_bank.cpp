/*
 * Answers register reads and single writes from two maps: one filled at construction and changed
 * by writes, the other refreshed from the flow model ahead of a read. handle() picks the path by
 * function code; read() collects its words through valueOf(), while write() runs its checks before
 * it stores. A parameter write succeeds only as the very next request after the enable code,
 * because handle() withdraws that permission at each request. Refusals travel back as exception
 * PDUs in the normal answer.
 */
#include "register_bank.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "meter_registers.h"

namespace {

namespace reg = meter_register;

constexpr std::uint8_t kIllegalFunction = 1;
constexpr std::uint8_t kIllegalAddress = 2;
constexpr std::uint8_t kIllegalValue = 3;
constexpr std::uint8_t kNotWriteEnabled = 4;
// The answer's byte count is a single byte, and 125 registers make 250.
constexpr int kMaxReadCount = 125;

// Writable parameters: register, largest accepted value, value at power-up.
struct Parameter {
  int address;
  std::uint16_t maximum;
  std::uint16_t initial;
};
// The DN limit is the last index of kDnMillimetres, so a written DN always has a table entry.
constexpr Parameter kParameters[] = {
    {reg::kDn, static_cast<std::uint16_t>(kDnMillimetres.size() - 1), 11},  // DN 50
    {reg::kFieldType, kFieldTypeCount - 1, 0},
    {reg::kCoeffKq, kCoefficientMax, 10000},
    {reg::kCoeffKf, kCoefficientMax, 10000},
};

constexpr std::uint16_t kSoftwareVersion = 10602;
constexpr int kIdentification[] = {reg::kSwVersion, reg::kSerialNumber};

constexpr int kMeasurementFirst = reg::kFlowRate;
constexpr int kMeasurementLast = reg::kVolumeFraction + 1;
constexpr double kInitialVolume = 1234.5;  // m3

const Parameter* parameter_at(int address) {
  for (const Parameter& parameter : kParameters) {
    if (parameter.address == address) return &parameter;
  }
  return nullptr;
}

// The registers between the velocity's second word and the volume lie inside the block's range but
// hold no measurement, so they are cut out again.
bool is_measurement(int address) {
  const bool inBlock = address >= kMeasurementFirst && address <= kMeasurementLast;
  const bool inGap = address > reg::kFlowVelocity + 1 && address < reg::kVolumeInteger;
  return inBlock && !inGap;
}

// Spreads 32 bits over two registers, high word first: 12.5 as a float is 0x41480000 and becomes
// 16712 and 0.
void put_high_first(std::map<int, std::uint16_t>& registers, int address, std::uint32_t bits) {
  registers[address] = static_cast<std::uint16_t>(bits >> 16);
  registers[address + 1] = static_cast<std::uint16_t>(bits & 0xFFFF);
}

std::vector<std::uint8_t> exception_pdu(const Request& request, std::uint8_t code) {
  return {static_cast<std::uint8_t>(request.function | 0x80), code};
}

// A pinned DN does not pass the range check in write(), so an index beyond the table falls back to
// entry 0.
int dn_millimetres(std::uint16_t index) {
  return kDnMillimetres[index < kDnMillimetres.size() ? index : 0];
}

}  // namespace

RegisterBank::RegisterBank(const BankSettings& settings)
    : settings_(settings), model_(settings.flowSetPoint, kInitialVolume, settings.volumePerSecond) {
  for (const Parameter& parameter : kParameters) stored_[parameter.address] = parameter.initial;
  stored_[reg::kSwVersion] = kSoftwareVersion;
  stored_[reg::kSerialNumber] = settings.serialNumber;
  for (const auto& [address, value] : settings_.pinned) {
    // A pin replaces the starting value of a register that exists here and never adds one. A
    // pinned parameter can still be overwritten later; pinned measurements are left to valueOf(),
    // which holds them fixed.
    if (stored_.contains(address)) stored_[address] = value;
  }
}

bool RegisterBank::isReadable(int address) {
  if (parameter_at(address) != nullptr || is_measurement(address)) return true;
  return std::find(std::begin(kIdentification), std::end(kIdentification), address) !=
         std::end(kIdentification);
}

BankAnswer RegisterBank::handle(const Request& request, double seconds, bool ignoreWrites) {
  // Cleared before the dispatch, so that a read, an unsupported function or a refused write uses
  // up the permission too. write() gets the earlier state as an argument and may set the flag
  // anew.
  const bool writeEnabled = writeEnabled_;
  writeEnabled_ = false;
  if (request.function == 3) return {read(request, seconds), std::nullopt};
  if (request.function == 6) return write(request, writeEnabled, ignoreWrites);
  return {exception_pdu(request, kIllegalFunction), std::nullopt};
}

std::vector<std::uint8_t> RegisterBank::read(const Request& request, double seconds) {
  if (request.operand < 1 || request.operand > kMaxReadCount) {
    return exception_pdu(request, kIllegalValue);
  }
  // Sampled once ahead of the loop, so that both words of a 32-bit value stem from the same
  // moment.
  sampleMeasurements(seconds);
  std::vector<std::uint8_t> pdu = {static_cast<std::uint8_t>(request.function),
                                   static_cast<std::uint8_t>(2 * request.operand)};
  for (int address = request.address; address < request.address + request.operand; ++address) {
    const auto value = valueOf(address);
    // One register without a value refuses the whole range: the bytes gathered so far are dropped
    // and distinct_ does not advance.
    if (!value) return exception_pdu(request, kIllegalAddress);
    pdu.push_back(static_cast<std::uint8_t>(*value >> 8));
    pdu.push_back(static_cast<std::uint8_t>(*value & 0xFF));
  }
  distinct_.advance();
  return pdu;
}

BankAnswer RegisterBank::write(const Request& request, bool writeEnabled, bool ignoreWrites) {
  // A successful write answers with an echo of the request.
  const std::vector<std::uint8_t> echo = {static_cast<std::uint8_t>(request.function),
                                          static_cast<std::uint8_t>(request.address >> 8),
                                          static_cast<std::uint8_t>(request.address & 0xFF),
                                          static_cast<std::uint8_t>(request.operand >> 8),
                                          static_cast<std::uint8_t>(request.operand & 0xFF)};
  auto refuse = [&](std::uint8_t code) { return BankAnswer{exception_pdu(request, code), {}}; };
  // The enabling write needs no permission itself and takes effect even with ignoreWrites. The
  // code is compared, not stored.
  if (request.address == reg::kWriteEnable) {
    if (request.operand != settings_.writeEnableCode) return refuse(kIllegalValue);
    writeEnabled_ = true;
    return {echo, std::nullopt};
  }
  const Parameter* parameter = parameter_at(request.address);
  if (parameter == nullptr) return refuse(kIllegalAddress);
  // The order of the checks decides the exception: a value above the maximum gets 4 without the
  // enable and 3 with it. The enable is spent either way.
  if (!writeEnabled) return refuse(kNotWriteEnabled);
  if (request.operand > parameter->maximum) return refuse(kIllegalValue);
  std::uint16_t& value = stored_[request.address];
  // Reached only after all checks, so an ignored write is refused for the same reasons as a real
  // one. The old value goes along for the answer log.
  if (ignoreWrites) return {echo, value};
  value = static_cast<std::uint16_t>(request.operand);
  return {echo, std::nullopt};
}

// The first source that has the address wins: distinct values replace everything, then come pinned
// measurements, stored registers and the last sample. live_ is empty until the first sample, so
// read() must sample before it asks.
std::optional<std::uint16_t> RegisterBank::valueOf(int address) const {
  if (settings_.distinctValues) return distinct_.valueOf(address);
  if (const auto pin = settings_.pinned.find(address);
      pin != settings_.pinned.end() && is_measurement(address)) {
    return pin->second;
  }
  if (const auto stored = stored_.find(address); stored != stored_.end()) return stored->second;
  if (const auto live = live_.find(address); live != live_.end()) return live->second;
  return std::nullopt;
}

void RegisterBank::sampleMeasurements(double seconds) {
  model_.advanceTo(seconds);
  const double volume = model_.volume();
  const double wholePart = std::floor(volume);
  // The DN comes from stored_, so a written DN changes the velocity from the next read on.
  const float velocity = static_cast<float>(model_.velocity(dn_millimetres(stored_[reg::kDn])));
  put_high_first(live_, reg::kFlowRate,
                 std::bit_cast<std::uint32_t>(static_cast<float>(model_.flow())));
  put_high_first(live_, reg::kFlowVelocity, std::bit_cast<std::uint32_t>(velocity));
  // The volume is split into an integer and a float fraction: 1234.5 gives 1234 and 0.5. floor
  // keeps the fraction from going negative, as -0.25 would give -1 and 0.75.
  put_high_first(live_, reg::kVolumeInteger,
                 static_cast<std::uint32_t>(static_cast<std::int32_t>(wholePart)));
  put_high_first(live_, reg::kVolumeFraction,
                 std::bit_cast<std::uint32_t>(static_cast<float>(volume - wholePart)));
}

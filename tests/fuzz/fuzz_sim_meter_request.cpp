// The simulated meter's request parsing and answers: arbitrary frames go
// through the same Request::fromFrame and Responder that the program runs, and
// every answer must be what the meter's register map says (--help).
//
// Input: one byte choosing the meters on the line (bit 0: slave 1 alone, or
// slaves 1, 3 and 17), then frames, each a length byte and that many bytes
// (slave address and PDU, as the line delivers them after the CRC check). The
// frames go to one responder in order, so that write enables and writes carry
// over from one request to the next as on a real line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../support/documented_registers.h"
#include "options.h"
#include "request.h"
#include "responder.h"

namespace {

[[noreturn]] void fail(const std::string& what, const std::vector<std::uint8_t>& request) {
  std::string bytes;
  for (const std::uint8_t byte : request) bytes += " " + std::to_string(byte);
  std::fprintf(stderr, "fuzz_sim_meter_request: %s; request%s\n", what.c_str(), bytes.c_str());
  std::abort();
}

constexpr std::uint16_t kSoftwareVersion = 10602;
constexpr std::uint16_t kFirstSerialNumber = 1234;
constexpr int kMostFrames = 64;

// Parameters as the register map documents them: register, largest value.
const std::map<int, std::uint16_t> kParameterMaximum = {{documented::kDn, 30},
                                                        {documented::kFieldType, 2},
                                                        {documented::kCoeffKq, 59999},
                                                        {documented::kCoeffKf, 59999}};

bool is_measurement(int address) {
  return (address >= documented::kFlowRate && address <= documented::kFlowVelocity + 1) ||
         (address >= documented::kVolumeInteger && address <= documented::kVolumeFraction + 1);
}

// One meter as the documentation describes it.
struct MeterState {
  std::map<int, std::uint16_t> parameters = {{documented::kDn, 11},
                                             {documented::kFieldType, 0},
                                             {documented::kCoeffKq, 10000},
                                             {documented::kCoeffKf, 10000}};
  std::uint16_t serialNumber = kFirstSerialNumber;
  bool writeEnabled = false;
};

// The value a register must read as; none for a measurement (it moves) and
// for a register that cannot be read.
std::optional<std::uint16_t> fixed_value(const MeterState& meter, int address) {
  if (const auto parameter = meter.parameters.find(address); parameter != meter.parameters.end())
    return parameter->second;
  if (address == documented::kSwVersion) return kSoftwareVersion;
  if (address == documented::kSerialNumber) return meter.serialNumber;
  return std::nullopt;
}

bool is_readable(int address) {
  return kParameterMaximum.contains(address) || address == documented::kSwVersion ||
         address == documented::kSerialNumber || is_measurement(address);
}

// The answer the meter owes `request`: the PDU, with 0xFFFF standing for a
// measurement byte, which is checked for its place only. Updates the meter.
std::vector<int> expected_pdu(MeterState& meter, const Request& request) {
  const bool writeEnabled = meter.writeEnabled;
  meter.writeEnabled = false;
  const int function = request.function;
  auto exception = [&](int code) { return std::vector<int>{function | 0x80, code}; };
  if (function == 3) {
    const int count = request.operand;
    if (count < 1 || count > 125) return exception(3);
    std::vector<int> pdu = {3, 2 * count};
    for (int address = request.address; address < request.address + count; ++address) {
      if (!is_readable(address)) return exception(2);
      if (const auto value = fixed_value(meter, address)) {
        pdu.push_back(*value >> 8);
        pdu.push_back(*value & 0xFF);
      } else {
        pdu.push_back(0xFFFF);
        pdu.push_back(0xFFFF);
      }
    }
    return pdu;
  }
  if (function == 6) {
    const std::vector<int> echo = {6, request.address >> 8, request.address & 0xFF,
                                   request.operand >> 8, request.operand & 0xFF};
    if (request.address == documented::kWriteEnable) {
      if (request.operand != documented::kWriteEnableCode) return exception(3);
      meter.writeEnabled = true;
      return echo;
    }
    const auto maximum = kParameterMaximum.find(request.address);
    if (maximum == kParameterMaximum.end()) return exception(2);
    if (!writeEnabled) return exception(4);
    if (request.operand > maximum->second) return exception(3);
    meter.parameters[request.address] = static_cast<std::uint16_t>(request.operand);
    return echo;
  }
  return exception(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool threeMeters = data[0] & 1;
  const std::vector<std::string> arguments =
      threeMeters ? std::vector<std::string>{"--slave", "1,3,17"} : std::vector<std::string>{};
  const ParsedOptions parsed = parse_options(arguments);
  if (!parsed.options) fail("options refused: " + parsed.error, {});
  Responder responder(*parsed.options);

  std::map<int, MeterState> meters;
  meters[1] = MeterState{};
  if (threeMeters) {
    for (const int slave : {3, 17}) {
      meters[slave] = MeterState{};
      meters[slave].serialNumber = static_cast<std::uint16_t>(kFirstSerialNumber + slave);
    }
  }

  std::size_t pos = 1;
  for (int frames = 0; frames < kMostFrames && pos < size; ++frames) {
    const std::size_t length = std::min<std::size_t>(data[pos], size - pos - 1);
    // Exactly the frame's bytes, so that a read past them is seen.
    const std::vector<std::uint8_t> frame(data + pos + 1, data + pos + 1 + length);
    pos += 1 + length;

    const Request request = Request::fromFrame(frame.data(), static_cast<int>(frame.size()));
    const Reply reply = responder.respond(request);
    const auto meter = meters.find(request.slave);
    if (frame.size() < 2 || meter == meters.end()) {
      if (reply.action != Reply::Action::kNone || !reply.frame.empty())
        fail("answered a request that is not for a meter on the line", frame);
      continue;
    }
    if (request.slave != frame[0] || request.function != frame[1])
      fail("slave or function misread", frame);
    const bool hasFields = frame.size() >= 6 && request.function >= 1 && request.function <= 6;
    if (request.address != (hasFields ? frame[2] << 8 | frame[3] : 0) ||
        request.operand != (hasFields ? frame[4] << 8 | frame[5] : 0))
      fail("address or operand misread", frame);
    if (reply.action != Reply::Action::kSend) fail("no answer to a request for the meter", frame);
    if (reply.badCrc || reply.garbage || reply.lateMs != 0) fail("a fault nobody asked for", frame);
    const std::vector<int> expected = expected_pdu(meter->second, request);
    if (reply.frame.size() != expected.size() + 1 || reply.frame[0] != request.slave)
      fail("answer of the wrong length or slave: " + reply.summary, frame);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (expected[i] != 0xFFFF && reply.frame[i + 1] != expected[i])
        fail("answer byte " + std::to_string(i + 1) + " differs: " + reply.summary, frame);
    }
  }
  return 0;
}

// flowtool-cli's command-line grammar: any argument vector gives either an
// invocation whose every field is within what the commands expect, or one
// line of usage error.
//
// Input: the arguments, separated by NUL bytes (as they arrive in argv).

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cli/invocation.h"

namespace {

// Turns each fuzz input into an argument vector, parses it and checks the outcome against rules
// restated here by hand. A refusal must carry one line of text; an accepted invocation goes
// through check_line and then check_command, unless it asks for help or the version. A broken rule
// ends in fail, whose abort the fuzzer records as a crash. At most 64 arguments are built, and
// input beyond them is dropped.
constexpr std::size_t kMostArguments = 64;

// Must not return: the Command::None case has no break and would otherwise run on into the Read
// checks.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_cli_invocation: %s\n", what.c_str());
  std::abort();
}

void check_line(const Invocation& invocation) {
  const LineOptions& line = invocation.line;
  if (line.slave < 1 || line.slave > 247) fail("slave out of range");
  if (line.timeout < std::chrono::milliseconds(1) || line.timeout > std::chrono::seconds(60))
    fail("timeout out of range");
  if (line.baud <= 0) fail("baud rate not positive");
  if (line.dataBits < 5 || line.dataBits > 8) fail("data bits out of range");
  if (std::string("NEO").find(line.parity) == std::string::npos) fail("unknown parity");
  if (line.stopBits != 1 && line.stopBits != 2) fail("stop bits out of range");
  if (!line.port.empty() && line.overTcp()) fail("both a port and a TCP address");
  if (!line.port.empty() && line.rtuTcp) fail("both a port and an RTU-over-TCP address");
  if (line.tcp && line.rtuTcp) fail("both a Modbus TCP and an RTU-over-TCP address");
  // Ports is the one command let through without a serial port or a network address.
  if (invocation.command != Command::Ports && line.port.empty() && !line.overNetwork())
    fail("a command that needs a line has none");
}

// Expects help and version invocations to be gone already, since Command::None fails here.
void check_command(const Invocation& invocation) {
  switch (invocation.command) {
    case Command::None:
      fail("no command and neither --help nor --version");
    case Command::Read:
      if (invocation.quantities.empty()) fail("read without quantities");
      break;
    case Command::Write:
      // Every register value that the rules give has a text: DN and field
      // type within their tables, a coefficient within its range.
      if (!parameter_text(invocation.write.parameter, invocation.write.value))
        fail("write value outside its table");
      // The text check alone is not enough for these two, because parameter_text also gives a text
      // for register values above kCoefficientMax.
      if ((invocation.write.parameter == Parameter::Kq ||
           invocation.write.parameter == Parameter::Kf) &&
          invocation.write.value > kCoefficientMax)
        fail("coefficient out of range");
      break;
    case Command::Scan: {
      const ScanArguments& scan = invocation.scan;
      // The empty test comes first because front and back need an element. adjacent_find looks for
      // a neighbour pair that does not rise, so 3,3 and 5,2 both fail; once the list rises
      // strictly, its two ends bound every slave between them.
      if (scan.slaves.empty() || scan.slaves.front() < 1 || scan.slaves.back() > 247 ||
          std::adjacent_find(scan.slaves.begin(), scan.slaves.end(), std::greater_equal<int>()) !=
              scan.slaves.end())
        fail("scan slaves not ascending within 1-247");
      // Rates must be listed exactly when the line is not a network one.
      if (scan.bauds.empty() != invocation.line.overNetwork()) fail("scan rates against the line");
      if (std::any_of(scan.bauds.begin(), scan.bauds.end(), [](int baud) { return baud <= 0; }))
        fail("scan rate not positive");
      if (scan.probeTimeout < std::chrono::milliseconds(1) ||
          scan.probeTimeout > std::chrono::seconds(10))
        fail("probe timeout out of range");
      break;
    }
    case Command::Poll:
      if (invocation.poll.interval < std::chrono::microseconds(0) ||
          invocation.poll.interval > std::chrono::hours(24))
        fail("poll interval out of range");
      // An unset count passes; only a given one has a lower bound.
      if (invocation.poll.count && *invocation.poll.count < 1) fail("poll count below 1");
      if (invocation.poll.csv && invocation.json) fail("both --csv and --json");
      if (invocation.poll.decimalComma && invocation.poll.csv && invocation.poll.separator == ',')
        fail("decimal comma with a comma separator");
      if (invocation.poll.decimalComma && invocation.json) fail("decimal comma in JSON");
      break;
    case Command::RawRead: {
      const RawArguments& raw = invocation.raw;
      const int registers = raw.count * raw_format_width(raw.format);
      // The count needs its own lower bound, as a negative product would pass the upper one.
      if (raw.count < 1 || registers > kMostRawRegisters) fail("raw-read count out of range");
      // The last register touched counts, not the first: 6 registers from 65530 end at 65535 and
      // pass, from 65531 they end at 65536 and fail.
      if (raw.address < 0 || raw.address + registers - 1 > 65535)
        fail("raw-read registers past 65535");
      break;
    }
    case Command::RawWrite:
      if (!invocation.line.writeEnableGiven) fail("raw-write without --write-enable");
      if (invocation.raw.address < 0 || invocation.raw.address > 65535)
        fail("raw-write address out of range");
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments;
  std::string word;
  for (std::size_t i = 0; i < size && arguments.size() < kMostArguments; ++i) {
    if (data[i] == 0) {
      arguments.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  // The last word needs no closing NUL. Input ending in NUL therefore gains an empty last
  // argument, while empty input gives no arguments at all.
  if (size > 0 && arguments.size() < kMostArguments) arguments.push_back(word);

  const auto invocation = parse_invocation(arguments);
  if (!invocation) {
    const std::string& text = invocation.failure().text;
    if (text.empty()) fail("empty usage error");
    if (text.find('\n') != std::string::npos) fail("usage error of more than one line: " + text);
    return 0;
  }
  if (invocation.value().help || invocation.value().version) return 0;
  check_line(invocation.value());
  check_command(invocation.value());
  return 0;
}

#pragma once
// The simulated meter's command line.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fault_rules.h"
#include "random_faults.h"

// Line timing for --baud: the bits that one byte occupies on the line.
struct LineFraming {
  int baud = 0;  // 0: no line timing
  int dataBits = 8;
  char parity = 'N';
  int stopBits = 1;

  int bitsPerByte() const { return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits; }
  // Milliseconds that `bytes` bytes take on the line; 0 without --baud.
  double millisecondsFor(int bytes) const;
};

// --tcp ADDR:PORT: an IPv4 address and a port (0: the system picks one).
struct TcpEndpoint {
  std::string host;
  int port = 0;
};

struct Options {
  bool help = false;
  bool version = false;
  bool exitWithParent = false;
  std::string linkPath;
  std::string requestLogPath;
  std::string answerLogPath;
  std::vector<int> slaves = {1};  // each a meter of its own
  std::uint16_t writeEnableCode = 0;
  double flowSetPoint = 12.5;                             // m3/h
  double volumePerSecond = 0.0;                           // 0: the volume follows the flow
  std::map<int, std::uint16_t> pinned;                    // register -> raw value, every slave
  std::map<int, std::map<int, std::uint16_t>> slavePins;  // slave -> register -> raw value
  bool distinctValues = false;
  std::vector<FaultRule> faults;
  std::vector<RandomFaultRule> randomFaults;
  std::optional<std::uint32_t> seed;  // of the random faults; none: from the clock
  LineFraming line;
  bool atOnce = false;  // answer as soon as the request is read, no line time
  std::optional<TcpEndpoint> tcp;
  // --rtu-tcp ADDR:PORT: RTU frames over a TCP connection, as a serial
  // device server in raw mode passes them on.
  std::optional<TcpEndpoint> rtuTcp;
};

struct ParsedOptions {
  std::optional<Options> options;
  std::string error;  // set when options is empty
};

ParsedOptions parse_options(const std::vector<std::string>& args);

// The text printed for --help, naming the program as it was started.
std::string usage_text(const std::string& program);

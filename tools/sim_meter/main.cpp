// The simulated flow meter: a Modbus RTU slave on a pseudo-terminal or a Modbus
// TCP server, for tests and for trying the tool without a meter. See --help.

#include <signal.h>
#include <sys/prctl.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "options.h"
#include "responder.h"
#include "rtu_server.h"
#include "stop_signal.h"
#include "tcp_server.h"

int main(int argc, char** argv) {
  const ParsedOptions parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::cerr << "sim_meter: " << parsed.error << "\nTry 'sim_meter --help'.\n";
    return 2;
  }
  Options options = *parsed.options;
  if (options.help) {
    std::cout << usage_text();
    return 0;
  }
  if (!install_stop_signals()) {
    std::cerr << "sim_meter: cannot install the signal handlers\n";
    return 1;
  }
  // A test that crashes cannot stop its meter; the meter then stops itself.
  if (options.exitWithParent) prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (!options.randomFaults.empty() && !options.seed) {
    options.seed = static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch() /
                                              std::chrono::microseconds(1));
    std::cerr << "sim_meter: random faults drawn with --seed " << *options.seed << std::endl;
  }
  Responder responder(options);
  std::string error;
  if (!responder.open(&error)) {
    std::cerr << "sim_meter: " << error << "\n";
    return 1;
  }
  if (options.tcp) return TcpServer(options, responder).run();
  return RtuServer(options, responder).run();
}

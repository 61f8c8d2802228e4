// The simulated flow meter: a Modbus RTU slave on a pseudo-terminal (or with
// RTU frames over TCP) or a Modbus TCP server, for tests and for trying the
// tool without a meter. See --help.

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

namespace {

// The name the program was started by (sim_meter in a build tree,
// flowtool-sim-meter when installed), for its help and its messages.
std::string program_name(int argc, char** argv) {
  if (argc < 1 || !argv[0] || !*argv[0]) return "sim_meter";
  const std::string path = argv[0];
  return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = program_name(argc, argv);
  const ParsedOptions parsed =
      parse_options(std::vector<std::string>(argc > 0 ? argv + 1 : argv, argv + argc));
  if (!parsed.options) {
    std::cerr << name << ": " << parsed.error << "\nTry '" << name << " --help'.\n";
    return 2;
  }
  Options options = *parsed.options;
  if (options.help) {
    std::cout << usage_text(name);
    return 0;
  }
  if (options.version) {
    std::cout << name << " " << SIM_METER_VERSION << "\n";
    return 0;
  }
  if (!install_stop_signals()) {
    std::cerr << name << ": cannot install the signal handlers\n";
    return 1;
  }
  // A test that crashes cannot stop its meter; the meter then stops itself.
  if (options.exitWithParent) prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (!options.randomFaults.empty() && !options.seed) {
    options.seed = static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch() /
                                              std::chrono::microseconds(1));
    std::cerr << name << ": random faults drawn with --seed " << *options.seed << std::endl;
  }
  Responder responder(options);
  std::string error;
  if (!responder.open(&error)) {
    std::cerr << name << ": " << error << "\n";
    return 1;
  }
  if (options.tcp) return TcpServer(options, responder).run();
  return RtuServer(options, responder).run();
}

// The simulated flow meter: a Modbus RTU slave on a pseudo-terminal, for tests
// and for trying the tool without a meter. See --help.

#include <signal.h>
#include <sys/prctl.h>

#include <iostream>
#include <string>
#include <vector>

#include "meter_server.h"
#include "options.h"

int main(int argc, char** argv) {
  const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::cerr << "sim_meter: " << parsed.error << "\nTry 'sim_meter --help'.\n";
    return 2;
  }
  if (parsed.options->help) {
    std::cout << usageText();
    return 0;
  }
  if (!installStopSignals()) {
    std::cerr << "sim_meter: cannot install the signal handlers\n";
    return 1;
  }
  // A test that crashes cannot stop its meter; the meter then stops itself.
  if (parsed.options->exitWithParent) prctl(PR_SET_PDEATHSIG, SIGTERM);
  MeterServer server(*parsed.options);
  return server.run();
}

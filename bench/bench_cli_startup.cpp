// Start-up of flowtool-cli's quick commands (`--help`, `ports`): each
// program given is started in turn, round after round, and timed from the
// spawn to its end; the median and the range of each are printed. A
// program given as LABEL=PATH; with LABEL+gui=PATH the same program starts
// with Qt GUI's library preloaded, which is what linking Qt GUI into
// flowtool-cli would have cost every command.
//
//   bench_cli_startup ROUNDS LABEL=PATH [LABEL+gui=PATH]...

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct StartupProgram {
  std::string label;
  std::string path;
  bool withGui = false;
  std::vector<double> helpMs;
  std::vector<double> portsMs;
};

// The library a Qt GUI program loads at start with everything it needs.
constexpr const char* kGuiLibrary = "LD_PRELOAD=libQt6Gui.so.6";

double run_once(const StartupProgram& program, const char* command) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  if (program.withGui) environment.emplace_back(kGuiLibrary);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string name = program.path;
  std::string argument = command;
  char* argv[] = {name.data(), argument.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 01 /* O_WRONLY */, 0);
  const auto started = std::chrono::steady_clock::now();
  pid_t child = -1;
  if (posix_spawn(&child, program.path.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
    std::fprintf(stderr, "cannot start %s\n", program.path.c_str());
    std::exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const auto ended = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double, std::milli>(ended - started).count();
}

void print_figures(const std::string& label, const char* command, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-24s %-7s median %.2f ms (%.2f to %.2f)\n", label.c_str(), command,
              ms[ms.size() / 2], ms.front(), ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_cli_startup ROUNDS LABEL=PATH [LABEL+gui=PATH]...\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<StartupProgram> programs;
  for (int i = 2; i < argc; ++i) {
    const std::string given = argv[i];
    const auto equals = given.find('=');
    if (equals == std::string::npos) return 2;
    StartupProgram program;
    program.label = given.substr(0, equals);
    program.path = given.substr(equals + 1);
    program.withGui = program.label.ends_with("+gui");
    programs.push_back(program);
  }
  for (int round = 0; round < rounds; ++round)
    for (StartupProgram& program : programs) {
      program.helpMs.push_back(run_once(program, "--help"));
      program.portsMs.push_back(run_once(program, "ports"));
    }
  for (const StartupProgram& program : programs) {
    print_figures(program.label, "--help", program.helpMs);
    print_figures(program.label, "ports", program.portsMs);
  }
  return 0;
}

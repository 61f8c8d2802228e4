// Start-up of a window program: the time from starting it to its first
// window on the screen with something drawn in it, and its resident size a
// second later. Programs are started in turn, round after round, so that a
// slow moment of the machine falls on all of them alike.
//
//   bench_startup ROUNDS NAME=COMMAND [NAME=COMMAND ...]
//
// Runs on the X display in DISPLAY (scripts/bench.sh starts a virtual one)
// and watches it from outside: a top-level window counts as shown at the
// first drawing the X server reports for it (a Damage report) once it is
// mapped. Every start gets a settings store of its own, empty, in a fresh
// XDG_CONFIG_HOME. The first NAME is the yardstick of the ratios.
//
// Prints one line per start and a summary per program on standard output;
// bench/RESULTS.md keeps them.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kShowTimeoutMs = 20000;
constexpr int kSettleMs = 1000;
constexpr int kExitWaitMs = 3000;

struct Program {
  std::string name;
  std::string command;
  std::vector<double> startMs;
  std::vector<long> residentKib;
};

int ignore_x_error(Display*, XErrorEvent*) { return 0; }  // a window gone before we looked

long status_kib(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return -1;
}

pid_t start(const std::string& command, const std::string& configHome) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  const auto until = Clock::now() + std::chrono::milliseconds(kExitWaitMs);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    usleep(10000);
  }
}

// Milliseconds from the start of the program to its first drawn top-level
// window, or a negative number when none showed in time.
double time_to_window(Display* display, int damageEvent, pid_t pid, const Clock::time_point t0) {
  const Window root = DefaultRootWindow(display);
  std::set<Window> mapped;
  const int fd = ConnectionNumber(display);
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
        // Watched from its creation on, before it can draw anything.
        XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
      } else if (event.type == MapNotify && event.xmap.event == root) {
        mapped.insert(event.xmap.window);
      } else if (event.type == damageEvent + XDamageNotify) {
        const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
        if (mapped.count(damage->drawable) != 0)
          return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        XDamageSubtract(display, damage->damage, None, None);
      }
    }
    const double waited = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (waited > kShowTimeoutMs || waitpid(pid, nullptr, WNOHANG) == pid) return -1;
    pollfd ready{fd, POLLIN, 0};
    poll(&ready, 1, 50);
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_startup ROUNDS NAME=COMMAND [NAME=COMMAND ...]\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<Program> programs;
  for (int i = 2; i < argc; ++i) {
    const char* equals = std::strchr(argv[i], '=');
    if (!equals) {
      std::fprintf(stderr, "bench_startup: '%s' is not NAME=COMMAND\n", argv[i]);
      return 2;
    }
    programs.push_back(
        {std::string(argv[i], static_cast<std::size_t>(equals - argv[i])), equals + 1, {}, {}});
  }
  Display* display = XOpenDisplay(nullptr);
  int damageEvent = 0;
  int damageError = 0;
  if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "bench_startup: no X display with the Damage extension\n");
    return 1;
  }
  XSetErrorHandler(ignore_x_error);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const auto scratch =
      std::filesystem::temp_directory_path() / ("bench_startup." + std::to_string(getpid()));
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < programs.size(); ++k) {
      // Every other round the other way round.
      Program& program = programs[round % 2 == 0 ? k : programs.size() - 1 - k];
      const auto configHome = scratch / (program.name + std::to_string(round));
      std::filesystem::create_directories(configHome);
      XSync(display, True);  // nothing from the last start
      const auto t0 = Clock::now();
      const pid_t pid = start(program.command, configHome);
      const double shownMs = time_to_window(display, damageEvent, pid, t0);
      usleep(kSettleMs * 1000);
      const long rss = status_kib(pid, "VmRSS");
      stop(pid);
      std::printf("start %s round=%d shown_ms=%.1f rss_kib=%ld\n", program.name.c_str(), round,
                  shownMs, rss);
      std::fflush(stdout);
      if (shownMs < 0 || rss < 0) {
        std::fprintf(stderr, "bench_startup: %s showed no window\n", program.name.c_str());
        std::filesystem::remove_all(scratch);
        return 1;
      }
      program.startMs.push_back(shownMs);
      program.residentKib.push_back(rss);
    }
  }
  std::filesystem::remove_all(scratch);

  const double baseMs = median(programs.front().startMs);
  std::vector<double> baseRss(programs.front().residentKib.begin(),
                              programs.front().residentKib.end());
  const double baseKib = median(baseRss);
  for (const Program& program : programs) {
    const auto [least, most] = std::minmax_element(program.startMs.begin(), program.startMs.end());
    std::vector<double> rss(program.residentKib.begin(), program.residentKib.end());
    const double kib = median(rss);
    std::printf(
        "startup %s rounds=%d shown_ms median=%.1f min=%.1f max=%.1f ratio=%.3f | rss_kib "
        "median=%.0f over_first=%+.0f\n",
        program.name.c_str(), rounds, median(program.startMs), *least, *most,
        median(program.startMs) / baseMs, kib, kib - baseKib);
  }
  XCloseDisplay(display);
  return 0;
}

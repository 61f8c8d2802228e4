#include "cli/interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

volatile sig_atomic_t interruptSeen = 0;
// The handler writes a byte here, so that a sleep waiting on the other end
// wakes even when the signal comes just before it starts.
int wakeUp[2] = {-1, -1};

void on_interrupt(int) {
  const int saved = errno;
  interruptSeen = 1;
  if (wakeUp[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeUp[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

void install_signal_handling() {
  if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) wakeUp[0] = wakeUp[1] = -1;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // Restarted reads and writes keep a frame from being cut by the signal;
  // waits for an answer return and libmodbus resumes them.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool interrupted() { return interruptSeen != 0; }

bool sleep_until(std::chrono::steady_clock::time_point deadline) {
  while (!interrupted()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd watch{wakeUp[0], POLLIN, 0};
    const int timeout = static_cast<int>(std::min<long long>(left.count(), 60'000));
    if (::poll(&watch, wakeUp[0] >= 0 ? 1 : 0, timeout) < 0 && errno != EINTR) return true;
  }
  return false;
}

#include "stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>

namespace {

// Self-pipe: the signal handler only writes a byte, the loops poll for it.
int stopPipe[2] = {-1, -1};

void on_stop_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

}  // namespace

bool install_stop_signals() {
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    if (sigaction(signal, &action, nullptr) != 0) return false;
  }
  return true;
}

int stop_signal_fd() { return stopPipe[0]; }

bool stop_requested() {
  pollfd fd{stopPipe[0], POLLIN, 0};
  return poll(&fd, 1, 0) > 0;
}

// To the microsecond: a meter's turnaround at a fast rate is about a
// millisecond, which a wait in whole milliseconds would double.
bool wait_unless_stopped(double milliseconds) {
  using namespace std::chrono;
  const auto until =
      steady_clock::now() + microseconds(static_cast<long>(std::lround(milliseconds * 1000.0)));
  for (;;) {
    const auto left = duration_cast<nanoseconds>(until - steady_clock::now());
    if (left.count() <= 0) return !stop_requested();
    const timespec wait{static_cast<time_t>(left.count() / 1'000'000'000),
                        static_cast<long>(left.count() % 1'000'000'000)};
    pollfd fd{stopPipe[0], POLLIN, 0};
    const int ready = ppoll(&fd, 1, &wait, nullptr);
    if (ready > 0) return false;
  }
}

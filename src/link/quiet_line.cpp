#include "link/quiet_line.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace {

int poll_milliseconds(QuietLine::Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - QuietLine::Clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

}  // namespace

void QuietLine::expect(Clock::duration wanted, Clock::duration longest) {
  const auto now = Clock::now();
  if (pending && lastActivity + silence >= now + wanted) return;
  pending = true;
  lastActivity = now;
  silence = wanted;
  cap = now + longest;
}

void QuietLine::await(int fd) {
  if (!pending) return;
  pending = false;
  std::array<char, 256> discarded{};
  while (true) {
    const auto until = std::min(lastActivity + silence, cap);
    if (Clock::now() >= until) break;
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, poll_milliseconds(until));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // quiet long enough, or the poll failed
    if (watch.revents & (POLLERR | POLLNVAL | POLLHUP)) break;
    const ssize_t n = ::read(fd, discarded.data(), discarded.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // the other end is gone: nothing more will come
    lastActivity = Clock::now();
  }
}

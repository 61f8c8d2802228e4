/*
 * Keeps a deadline that moves with each byte received: expect() records the silence owed and its
 * cap, and await() polls and discards until one of the limits passes. The pending flag links the
 * two and survives only a stopped wait.
 */
#include "link/quiet_line.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "link/line.h"

void QuietLine::expect(Clock::duration wanted, Clock::duration longest) {
  const auto now = Clock::now();
  // With 300 ms still owed, a request for 200 ms changes nothing, not even the cap.
  if (pending && lastActivity + silence >= now + wanted) return;
  pending = true;
  lastActivity = now;
  silence = wanted;
  cap = now + longest;
}

WaitEnd QuietLine::await(int fd, Line& line, WaitPurpose purpose, Clock::time_point latest) {
  if (!pending) return WaitEnd::TimedOut;
  pending = false;
  std::array<char, 256> discarded{};
  while (true) {
    // Worked out anew each round because lastActivity moves; cap and latest do not.
    purpose.until = std::min({lastActivity + silence, cap, latest});
    if (Clock::now() >= purpose.until) break;
    const WaitEnd end = line.waitReadable(fd, purpose);
    if (end == WaitEnd::Stopped) {
      pending = true;
      return end;
    }
    if (end == WaitEnd::TimedOut) break;  // quiet long enough
    const ssize_t n = ::read(fd, discarded.data(), discarded.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // the other end is gone, or the line failed: nothing more will come
    lastActivity = Clock::now();
  }
  return WaitEnd::TimedOut;
}

void QuietLine::awaitBeforeClose(int fd, Line& line, int baudRate) {
  if (!pending) return;
  WaitPurpose purpose;
  purpose.kind = WaitPurpose::Kind::Close;
  purpose.baudRate = baudRate;
  // A silence of 500 ms with a bound of 200 ms waits at most 200 ms.
  const Clock::duration longest =
      closeBound > Clock::duration::zero() ? std::min(silence, closeBound) : silence;
  (void)await(fd, line, purpose, Clock::now() + longest);
  // A stopped await() has set this again.
  pending = false;
}

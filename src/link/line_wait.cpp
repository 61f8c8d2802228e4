#include "link/line_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "result.h"

WaitEnd poll_readable(int fd, std::chrono::steady_clock::time_point until) {
  while (true) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    // A descriptor that fails is reported as readable: the read that
    // follows finds the failure and says what it is.
    if (ready != 0) return WaitEnd::Readable;
    return WaitEnd::TimedOut;
  }
}

Failure stopped_by_operator() {
  return Failure{"stopped by the operator", 0, FailureKind::Stopped};
}

// A probe preloaded into flowtool-cli (LD_PRELOAD) that stands in for a
// serial driver with modem control lines and an RS-485 mode, on any
// terminal (a pseudo-terminal has neither). It answers the requests for the
// modem lines (TIOCMGET, TIOCMSET, TIOCMBIS, TIOCMBIC) and for the RS-485
// settings (TIOCGRS485, TIOCSRS485) itself, keeping their state, and
// appends to the file named by RS485_PROBE_LOG one line per change and per
// write to that terminal, with the monotonic time in nanoseconds:
//
//   <ns> rts 1        RTS set on (0: off) by TIOCMSET, TIOCMBIS or TIOCMBIC
//   <ns> rs485 <flags>  TIOCSRS485 with these flags (SER_RS485_ENABLED is 1)
//   <ns> write <bytes>  a write to the terminal
//
// The terminal is the descriptor of the first of these requests; other
// requests and other descriptors go to the system unchanged.

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

using IoctlCall = int (*)(int, unsigned long, ...);
using WriteCall = ssize_t (*)(int, const void*, size_t);

int gModemLines = TIOCM_DTR;
serial_rs485 gRs485{};
int gTerminal = -1;
int gLog = -1;

WriteCall system_write() {
  static const auto call = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
  return call;
}

IoctlCall system_ioctl() {
  static const auto call = reinterpret_cast<IoctlCall>(dlsym(RTLD_NEXT, "ioctl"));
  return call;
}

void record(const char* what, long value) {
  if (gLog < 0) {
    const char* path = std::getenv("RS485_PROBE_LOG");
    if (!path) return;
    gLog = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (gLog < 0) return;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[96];
  const int length = std::snprintf(line, sizeof line, "%lld %s %ld\n",
                                   now.tv_sec * 1'000'000'000LL + now.tv_nsec, what, value);
  if (length > 0) (void)system_write()(gLog, line, static_cast<size_t>(length));
}

// Takes the descriptor as the terminal probed; false for any other one.
bool probed(int fd) {
  if (gTerminal < 0) gTerminal = fd;
  return fd == gTerminal;
}

void set_modem_lines(int lines) {
  gModemLines = lines;
  record("rts", (lines & TIOCM_RTS) ? 1 : 0);
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  switch (request) {
    case TIOCMGET:
      if (!probed(fd)) break;
      *static_cast<int*>(argument) = gModemLines;
      return 0;
    case TIOCMSET:
      if (!probed(fd)) break;
      set_modem_lines(*static_cast<int*>(argument));
      return 0;
    case TIOCMBIS:
      if (!probed(fd)) break;
      set_modem_lines(gModemLines | *static_cast<int*>(argument));
      return 0;
    case TIOCMBIC:
      if (!probed(fd)) break;
      set_modem_lines(gModemLines & ~*static_cast<int*>(argument));
      return 0;
    case TIOCGRS485:
      if (!probed(fd)) break;
      *static_cast<serial_rs485*>(argument) = gRs485;
      return 0;
    case TIOCSRS485:
      if (!probed(fd)) break;
      gRs485 = *static_cast<serial_rs485*>(argument);
      record("rs485", static_cast<long>(gRs485.flags));
      return 0;
    default:
      break;
  }
  return system_ioctl()(fd, request, argument);
}

extern "C" ssize_t write(int fd, const void* bytes, size_t length) {
  const ssize_t written = system_write()(fd, bytes, length);
  if (fd == gTerminal && fd >= 0) record("write", static_cast<long>(length));
  return written;
}

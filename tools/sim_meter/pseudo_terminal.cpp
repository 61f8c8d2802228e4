/*
 * Creates a pseudo-terminal pair for the meter and a symbolic link to the tool's end, and cleans
 * up both in destructors. open() has to succeed before the speed, timing and discard calls are of
 * use, since they work on the descriptors it stores. Speed and framing are read from the terminal
 * at each call, so a change by the tool shows at the next one.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "line_speed.h"

namespace {

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

bool make_raw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

std::string link_target(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer - 1);
  // readlink adds no terminating zero, so the string is built from the returned length.
  return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

PseudoTerminal::~PseudoTerminal() { close(); }

bool PseudoTerminal::open(std::string* error) {
  meterFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (meterFd_ < 0) {
    *error = system_error("posix_openpt");
    return false;
  }
  // Both calls must come before the tool's end is opened by name. On any failure in open() the
  // descriptors stay stored, and close() releases them.
  if (grantpt(meterFd_) != 0 || unlockpt(meterFd_) != 0) {
    *error = system_error("grantpt/unlockpt");
    return false;
  }
  char name[PATH_MAX];
  if (ptsname_r(meterFd_, name, sizeof name) != 0) {
    *error = system_error("ptsname");
    return false;
  }
  toolPath_ = name;
  toolEndFd_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (toolEndFd_ < 0) {
    *error = system_error("open " + toolPath_);
    return false;
  }
  if (!make_raw(toolEndFd_) || !make_raw(meterFd_)) {
    *error = system_error("raw mode");
    return false;
  }
  // A tool that stops reading must never block the meter: an answer that finds
  // the line's buffer full is dropped.
  const int flags = fcntl(meterFd_, F_GETFL);
  if (flags < 0 || fcntl(meterFd_, F_SETFL, flags | O_NONBLOCK) != 0) {
    *error = system_error("O_NONBLOCK");
    return false;
  }
  return true;
}

speed_t PseudoTerminal::toolEndSpeed() const {
  termios settings{};
  if (tcgetattr(toolEndFd_, &settings) != 0) return B0;
  return cfgetospeed(&settings);
}

double PseudoTerminal::toolEndByteMs() const {
  termios settings{};
  if (tcgetattr(toolEndFd_, &settings) != 0) return 0.0;
  const auto baud = line_baud(cfgetospeed(&settings));
  // At 9600 baud and 10 bits a byte this gives 1.04 ms.
  return baud ? 1000.0 * bits_per_byte(settings) / *baud : 0.0;
}

void PseudoTerminal::discardInput() {
  std::uint8_t bytes[256];
  // Ends when the input is empty because open() made this descriptor non-blocking; otherwise read
  // would wait.
  while (::read(meterFd_, bytes, sizeof bytes) > 0) {
  }
}

void PseudoTerminal::close() {
  if (toolEndFd_ >= 0) ::close(toolEndFd_);
  if (meterFd_ >= 0) ::close(meterFd_);
  toolEndFd_ = meterFd_ = -1;
}

SymbolicLink::~SymbolicLink() { remove(); }

bool SymbolicLink::create(const std::string& path, const std::string& target, std::string* error) {
  struct stat existing {};
  // lstat looks at the link itself, so a link whose target is gone is found too.
  if (lstat(path.c_str(), &existing) == 0) {
    if (!S_ISLNK(existing.st_mode)) {
      *error = path + " exists and is not a symbolic link";
      return false;
    }
    ::unlink(path.c_str());
  }
  if (symlink(target.c_str(), path.c_str()) != 0) {
    *error = system_error("symlink " + path);
    return false;
  }
  path_ = path;
  target_ = target;
  return true;
}

void SymbolicLink::remove() {
  // A link that now points elsewhere is left in place.
  if (!path_.empty() && link_target(path_) == target_) ::unlink(path_.c_str());
  path_.clear();
}

/*
 * Claims a serial device by opening it and taking a non-blocking flock, and turns each way this
 * can fail into a text and a failure kind. The descriptor carries the claim: it is stored only
 * once the lock is taken, and closing it gives the lock up. Exclusive mode is added later through
 * the same descriptor and has to be cleared before the close. When the port is busy, the holder is
 * looked up in /proc/locks; when access is refused, the device's group and mode decide whether
 * joining that group is suggested.
 */
#include "link/port_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The group that owns serial devices on Debian has no rights on a
// pseudo-terminal; joining the terminal group is no cure for that.
constexpr const char* kTerminalGroup = "tty";

std::string system_text(int error) { return std::strerror(error); }

std::string group_name(gid_t gid) {
  if (const group* entry = ::getgrgid(gid)) return entry->gr_name;
  return {};
}

std::string user_name() {
  if (const passwd* entry = ::getpwuid(::geteuid())) return entry->pw_name;
  return {};
}

// The "MAJ:MIN:INODE" form in which /proc/locks names a file.
std::string lock_file_id(const struct stat& info) {
  // A file with inode 742 on device 0:26 becomes "00:1a:742": the device numbers are hexadecimal,
  // the inode decimal.
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%lu", ::major(info.st_dev), ::minor(info.st_dev),
                static_cast<unsigned long>(info.st_ino));
  return id;
}

// Another program holds the port: named by its process id where the
// system tells it.
Failure in_use(const std::string& path) {
  return Failure{port_in_use_text(path, lock_holder(path)), 0, FailureKind::PortInUse};
}

}  // namespace

PortLock::~PortLock() { release(); }

Status PortLock::acquire(const std::string& path) {
  // Two opens of one device hold separate flocks, so a second acquire of the same path would
  // otherwise be refused by this object's own lock.
  release();
  // O_NONBLOCK keeps the open from waiting for a carrier, and O_CLOEXEC keeps a program started
  // from here from inheriting the descriptor and with it the lock.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // EBUSY: a program holds the terminal in exclusive mode.
    if (error == EBUSY) return in_use(path);
    const bool refused = error == EACCES || error == EPERM;
    return Failure{open_failure_text(path, error, device_access(path)), 0,
                   refused ? FailureKind::PermissionDenied : FailureKind::OpenFailed};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return in_use(path);
    return Failure{"could not lock port " + path + ": " + system_text(error), 0,
                   FailureKind::OpenFailed};
  }
  fd_ = fd;
  return success();
}

// Remembers only a success, so release() clears the mode only where it was set; on failure the
// flock still stands alone.
void PortLock::setExclusive() { exclusive_ = fd_ >= 0 && ::ioctl(fd_, TIOCEXCL) == 0; }

void PortLock::release() {
  if (fd_ < 0) return;
  if (exclusive_) ::ioctl(fd_, TIOCNXCL);
  exclusive_ = false;
  ::close(fd_);  // the flock goes with the handle
  fd_ = -1;
}

DeviceAccess device_access(const std::string& path) {
  DeviceAccess access;
  access.user = user_name();
  struct stat info {};
  // When stat fails the group stays empty, and the failure text then leaves out the advice.
  if (::stat(path.c_str(), &info) != 0) return access;
  access.group = group_name(info.st_gid);
  access.groupMayReadWrite = (info.st_mode & S_IRGRP) && (info.st_mode & S_IWGRP);
  return access;
}

std::string open_failure_text(const std::string& path, int error, const DeviceAccess& access) {
  if (error == EBUSY) return port_in_use_text(path, std::nullopt);
  std::string text = "could not open port " + path + ": " + system_text(error);
  if (error != EACCES && error != EPERM) return text;
  // The advice appears only where joining the group would grant both rights: mode 0660 with group
  // dialout gets it, mode 0600 does not.
  if (access.group.empty() || !access.groupMayReadWrite || access.group == kTerminalGroup)
    return text;
  const std::string user = access.user.empty() ? "$USER" : access.user;
  return text + "; the port belongs to the group '" + access.group +
         "', which may read and write it: add the user to it (sudo adduser " + user + " " +
         access.group + ") and log in again";
}

std::string port_in_use_text(const std::string& path, std::optional<pid_t> holder) {
  std::string text = "port " + path + " is in use by another program";
  if (holder) text += " (process " + std::to_string(*holder) + ")";
  return text;
}

// Finds flock holders only: a program that merely set exclusive mode has no FLOCK entry, and a
// holder may let go before the table is read. Both give nullopt, and the message then names no
// process.
std::optional<pid_t> lock_holder(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  const std::string id = lock_file_id(info);
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 00:05:42 0 EOF"; waiters carry "->".
    std::istringstream fields(line);
    std::string number, type, mode, access, file;
    long pid = 0;
    // A waiter's second field is "->" instead of FLOCK, so this test also skips those who are
    // still queued for the lock.
    if (!(fields >> number >> type) || type != "FLOCK") continue;
    if (!(fields >> mode >> access >> pid >> file)) continue;
    if (file == id && pid > 0) return static_cast<pid_t>(pid);
  }
  return std::nullopt;
}

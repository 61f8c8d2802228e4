#pragma once
// The claim on a serial device that keeps two programs off one line. The
// device is opened and locked before libmodbus sets the line up, so that a
// refused open never changes the speed of the program that holds the port.
//
// Two locks, because programs lock ports in two usual ways: an advisory
// flock() on the device (which holds against root too), and the terminal's
// exclusive mode (TIOCEXCL), which makes any later open by a normal user fail
// with EBUSY.

#include <sys/types.h>

#include <optional>
#include <string>

#include "result.h"

class PortLock {
 public:
  PortLock() = default;
  ~PortLock();
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  // Opens the device and takes the advisory lock; the failure text names the
  // cause (no such port, permission denied and its cure, in use by whom).
  Status acquire(const std::string& path);
  // Exclusive mode on the terminal, once the line is set up.
  void setExclusive();
  // Clears the exclusive mode (otherwise a later open by a normal user fails
  // while the other end keeps the terminal) and gives the lock back. Safe to
  // call twice.
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool exclusive_ = false;
};

// What the system says about who may open a device, for the failure text.
struct DeviceAccess {
  std::string group;               // the device's group, empty when unknown
  bool groupMayReadWrite = false;  // the group has both read and write rights
  std::string user;                // the user running the program
};

DeviceAccess device_access(const std::string& path);

// The failure text for an open of `path` that failed with `error`.
std::string open_failure_text(const std::string& path, int error, const DeviceAccess& access);

// "port <path> is in use by another program", with the holder's process id
// when it is known.
std::string port_in_use_text(const std::string& path, std::optional<pid_t> holder);

// The process that holds an flock() on `path`, as /proc/locks tells it.
std::optional<pid_t> lock_holder(const std::string& path);

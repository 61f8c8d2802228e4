#include "windows/stdout_tee.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMetaObject>
#include <cerrno>
#include <cstdio>

namespace {

// Writes the bytes; what cannot be written is dropped, the window still gets
// the lines. False when the reader of a pipe has gone (EPIPE): nothing
// written there can ever arrive.
bool write_all(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno != EPIPE;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool same_file(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

StdoutTee& StdoutTee::instance() {
  static StdoutTee tee;
  return tee;
}

StdoutTee::~StdoutTee() { stop(); }

void StdoutTee::beginCapture(QObject* receiver, LineSink sink) {
  // Flushed before the lock: a flush into a full pipe waits for the reader,
  // and the reader needs the lock.
  std::fflush(stdout);
  std::unique_lock lock(mutex_);
  if (!startLocked()) return;
  if (!descriptorIsOurs()) takeDescriptorLocked();
  // Everything written before this point belongs to no window.
  waitUntilPassedOn(lock);
  receiver_ = receiver;
  sink_ = std::move(sink);
}

void StdoutTee::endCapture(const QObject* receiver) {
  std::lock_guard lock(mutex_);
  if (receiver_ != receiver) return;
  receiver_ = nullptr;
  sink_ = nullptr;
}

void StdoutTee::drain() {
  std::fflush(stdout);
  std::unique_lock lock(mutex_);
  waitUntilPassedOn(lock);
}

void StdoutTee::stop() {
  std::fflush(stdout);
  {
    std::lock_guard lock(mutex_);
    if (!reader_.joinable()) return;
    receiver_ = nullptr;
    sink_ = nullptr;
    if (descriptorIsOurs() && realStdout_ >= 0) ::dup2(realStdout_, STDOUT_FILENO);
    ::close(writeEnd_);
    writeEnd_ = -1;
    stopping_ = true;
    const char wake = 1;
    write_all(wakeWrite_, &wake, 1);
  }
  reader_.join();
  for (int* fd : {&readEnd_, &wakeRead_, &wakeWrite_, &realStdout_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  stopping_ = false;
}

bool StdoutTee::startLocked() {
  if (reader_.joinable()) return true;
  int pipeEnds[2];
  int wakeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  if (::pipe2(wakeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return false;
  }
  readEnd_ = pipeEnds[0];
  writeEnd_ = pipeEnds[1];
  wakeRead_ = wakeEnds[0];
  wakeWrite_ = wakeEnds[1];
  ::fcntl(readEnd_, F_SETFL, ::fcntl(readEnd_, F_GETFL) | O_NONBLOCK);
  takeDescriptorLocked();
  reader_ = std::thread([this] { readLoop(); });
  return true;
}

void StdoutTee::takeDescriptorLocked() {
  // Whatever descriptor 1 points at now is where the copies go: the terminal
  // at the first start, or a file someone redirected it to since.
  if (realStdout_ >= 0) ::close(realStdout_);
  realStdout_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  ::dup2(writeEnd_, STDOUT_FILENO);
}

bool StdoutTee::descriptorIsOurs() const {
  return writeEnd_ >= 0 && same_file(STDOUT_FILENO, writeEnd_);
}

void StdoutTee::waitUntilPassedOn(std::unique_lock<std::mutex>& lock) {
  // The reader takes bytes out of the pipe and passes them on under the
  // lock, so an empty pipe seen under the lock means all of them have passed.
  passed_.wait(lock, [this] { return readEnd_ < 0 || stopping_ || unreadBytes() == 0; });
}

std::size_t StdoutTee::unreadBytes() const {
  int count = 0;
  if (::ioctl(readEnd_, FIONREAD, &count) != 0) return 0;
  return static_cast<std::size_t>(count);
}

void StdoutTee::readLoop() {
  pollfd fds[2] = {{readEnd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    // The stop is seen before the last read: every byte of this process was
    // in the pipe before the stop was asked for. Children that inherited
    // descriptor 1 may keep the pipe open; they are not waited for.
    bool stopAsked = false;
    {
      std::lock_guard lock(mutex_);
      stopAsked = stopping_;
    }
    if (!readAvailable() || stopAsked) break;
  }
}

bool StdoutTee::readAvailable() {
  char buffer[65536];
  std::unique_lock lock(mutex_);
  for (;;) {
    const ssize_t count = ::read(readEnd_, buffer, sizeof buffer);
    if (count > 0) {
      passOnLocked(buffer, static_cast<std::size_t>(count));
      continue;
    }
    const bool open = count < 0 && (errno == EAGAIN || errno == EINTR);
    lock.unlock();
    passed_.notify_all();
    return open;
  }
}

void StdoutTee::passOnLocked(const char* bytes, std::size_t count) {
  // An original standard output whose reader has gone gets no more copies:
  // every later write would fail the same way.
  if (realStdout_ >= 0 && !write_all(realStdout_, bytes, count)) {
    ::close(realStdout_);
    realStdout_ = -1;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] != '\n') {
      partialLine_ += bytes[i];
      continue;
    }
    handOverLineLocked(partialLine_);
    partialLine_.clear();
  }
}

void StdoutTee::handOverLineLocked(const std::string& line) {
  if (!receiver_ || !sink_) return;
  // Queued on the receiver's thread; a receiver destroyed before the call
  // takes the call with it.
  QMetaObject::invokeMethod(
      receiver_, [sink = sink_, text = QString::fromUtf8(line)] { sink(text); },
      Qt::QueuedConnection);
}

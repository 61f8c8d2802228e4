#include "line_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

LineLog::~LineLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool LineLog::open(const std::string& path, std::string* error) {
  if (path.empty()) return true;
  // O_APPEND: a reader may truncate the file between two requests.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void LineLog::append(const std::string& line) {
  if (fd_ < 0) return;
  const std::string text = line + "\n";
  // One write per line keeps lines whole for a concurrent reader.
  [[maybe_unused]] const ssize_t written = ::write(fd_, text.data(), text.size());
}

/*
 * Reads a meter's parameters, loads a snapshot file through read_snapshot(), and replaces a file
 * by way of a temporary one. Failures come back as values, and those about files carry the path in
 * their text.
 */
#include "cli/snapshot_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

Result<ParameterValues> read_parameter_values(Meter& meter, Parameter* failedParameter) {
  ParameterValues values{};
  for (std::size_t i = 0; i < kParameters.size(); ++i) {
    const auto raw = meter.readParameter(kParameters[i].id);
    // The first failed read ends the loop; on success `failedParameter` is left untouched.
    if (!raw) {
      *failedParameter = kParameters[i].id;
      return raw.failure();
    }
    values[i] = raw.value();
  }
  return values;
}

Result<Snapshot> load_snapshot(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Failure{"cannot read " + path + ": " + std::strerror(errno)};
  // One byte over the limit, so that a larger file arrives as 65537 bytes and is not cut to a
  // length that looks allowed.
  std::string text(kSnapshotMaxBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad()) return Failure{"cannot read " + path + ": " + std::strerror(errno)};
  text.resize(static_cast<std::size_t>(file.gcount()));
  const auto snapshot = read_snapshot(text);
  if (!snapshot) return Failure{path + " is not a valid snapshot: " + snapshot.failure().text};
  return snapshot;
}

Status save_text_file(const std::string& path, const std::string& text) {
  // In the target's own directory, because rename cannot move a file across file systems.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return Failure{"cannot write " + path + ": " + std::strerror(errno)};
  // mkstemp makes the file private; a snapshot gets the usual rights.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  const char* data = text.data();
  std::size_t left = text.size();
  int error = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // Flushed before the rename, so that a crash does not leave the final name on unwritten data.
  // The checks on `error` keep the first failure and skip the rename after it.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return Failure{"cannot write " + path + ": " + std::strerror(error)};
  }
  return success();
}

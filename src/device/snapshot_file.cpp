/*
 * Reads a snapshot in one bounded read and hands its text to read_snapshot(), and saves text so
 * that the target name never shows a half-written file. Both saves have write_temporary() put the
 * whole text, synced, in the target's directory, and differ in the last step: one rename replaces
 * the target, the other refuses an existing name. Once the temporary exists, a failure in a later
 * step unlinks it before returning.
 */
#include "device/snapshot_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

Result<Snapshot> load_snapshot(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Failure{"cannot read " + path + ": " + std::strerror(errno)};
  // One byte over the limit is asked for, so that a file longer than kSnapshotMaxBytes gives a
  // text that read_snapshot() can tell from one of exactly the limit.
  std::string text(kSnapshotMaxBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad()) return Failure{"cannot read " + path + ": " + std::strerror(errno)};
  // A file shorter than the buffer sets eofbit and failbit but not badbit, so it gets this far;
  // the resize drops the unused zero bytes.
  text.resize(static_cast<std::size_t>(file.gcount()));
  const auto snapshot = read_snapshot(text);
  if (!snapshot) return Failure{path + " is not a valid snapshot: " + snapshot.failure().text};
  return snapshot;
}

namespace {

// The text into a new temporary file beside `path`, synced; its name, or the
// failure.
Result<std::string> write_temporary(const std::string& path, const std::string& text) {
  std::string temporary = path + ".XXXXXX";
  // mkstemp() replaces the X's in place, so `temporary` holds the real name from here on.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return Failure{"cannot write " + path + ": " + std::strerror(errno)};
  // mkstemp makes the file private; a snapshot gets the usual rights.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  const char* data = text.data();
  std::size_t left = text.size();
  int error = 0;
  // write() may take less than asked: of 100 bytes it may take 60, and the next pass sends the
  // other 40.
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
  // Synced before the caller's rename, so that the name does not reach the disk ahead of the
  // contents. The first error is the one reported.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return Failure{"cannot write " + path + ": " + std::strerror(error)};
  }
  return temporary;
}

// Renames without replacing; a file system that cannot (EINVAL) gets a hard
// link and the temporary's removal, which refuses an existing name as well.
int rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

Status save_text_file(const std::string& path, const std::string& text) {
  const auto temporary = write_temporary(path, text);
  if (!temporary) return temporary.failure();
  if (std::rename(temporary.value().c_str(), path.c_str()) != 0) {
    // Saved before unlink(), which may change errno.
    const int error = errno;
    ::unlink(temporary.value().c_str());
    return Failure{"cannot write " + path + ": " + std::strerror(error)};
  }
  return success();
}

Status save_new_text_file(const std::string& path, const std::string& text) {
  const auto temporary = write_temporary(path, text);
  if (!temporary) return temporary.failure();
  if (const int error = rename_no_replace(temporary.value(), path); error != 0) {
    ::unlink(temporary.value().c_str());
    if (error == EEXIST) return Failure{path + " exists; it is kept"};
    return Failure{"cannot write " + path + ": " + std::strerror(error)};
  }
  return success();
}

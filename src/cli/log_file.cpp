/*
 * Appends rows to a log that may already hold rows of earlier runs. Opening yields a descriptor
 * and the size at that moment. The form check compares the first line with what this run writes,
 * the repair of a torn line looks at the last byte, and both leave an empty file alone. Rows then
 * go through one write path that keeps the size current and syncs regular files. The form check
 * has to come before the repair, since the repair may already append to a file that should have
 * been refused.
 */
#include "cli/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "cli/one_line.h"
#include "device/measurement_rows.h"
#include "link/quoted.h"

namespace {

// How much of a file's first line a message shows.
constexpr std::size_t kShownLineLength = 160;
// How far the first line is looked for: a log line is far shorter.
constexpr std::size_t kLongestFirstLine = 64 * 1024;

// Reads errno, so it must be called before another system call can change it.
std::string system_error(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

// The directory that holds PATH.
std::string directory_of(const std::string& path) {
  // "logs/a.csv" gives "logs", "/a.csv" gives "/" and a bare "a.csv" gives ".".
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file's name reaches the storage with its directory.
void sync_directory(const std::string& path) {
  const int directory = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: a directory that cannot be opened does not keep the log from being used.
  if (directory < 0) return;
  ::fsync(directory);
  ::close(directory);
}

// "TIME flow NUMBER m3/h velocity NUMBER m/s volume NUMBER"
std::string text_row_pattern() {
  std::string row = "TIME";
  for (const ValueColumn& column : kMeasurementColumns) {
    row += std::string(" ") + column.name + " NUMBER";
    // A column with an empty unit adds nothing after its NUMBER, so no double blank appears.
    if (*column.unit) row += std::string(" ") + column.unit;
  }
  return row;
}

// {"time": ..., "flow": ..., "velocity": ..., "volume": ...}
std::string json_row_pattern() {
  std::string row = "{\"time\": ...";
  for (const ValueColumn& column : kMeasurementColumns)
    row += std::string(", \"") + column.name + "\": ...";
  return row + "}";
}

// "TIME flow ..." or, when a sample failed whole, "TIME failed: CAUSE".
bool is_text_row(std::string_view line) {
  const auto blank = line.find(' ');
  // The time must be at least one character and be followed by a blank; what it looks like is not
  // checked.
  if (blank == 0 || blank == std::string_view::npos) return false;
  const std::string_view rest = line.substr(blank + 1);
  const std::string first = std::string(kMeasurementColumns[0].name) + " ";
  return rest.starts_with(first) || rest.starts_with("failed: ");
}

bool is_json_row(std::string_view line) {
  // With exceptions turned off, a line that does not parse gives a discarded value, which is not
  // an object and so is refused below.
  const auto row = nlohmann::json::parse(line, nullptr, false);
  if (!row.is_object() || !row.contains("time")) return false;
  for (const ValueColumn& column : kMeasurementColumns)
    if (!row.contains(column.name)) return false;
  return true;
}

}  // namespace

std::string log_form_text(const LogForm& form) {
  switch (form.format) {
    case LogFormat::Csv:
      return form.csvHeader;
    case LogFormat::Json:
      return json_row_pattern();
    default:
      return text_row_pattern();
  }
}

bool log_begins_in_form(std::string_view firstLine, const LogForm& form) {
  // A file saved with CRLF line ends still matches: the line was cut at '\n', which leaves the
  // '\r' behind.
  if (firstLine.ends_with('\r')) firstLine.remove_suffix(1);
  switch (form.format) {
    case LogFormat::Csv:
      return firstLine == form.csvHeader;
    case LogFormat::Json:
      return is_json_row(firstLine);
    default:
      return is_text_row(firstLine);
  }
}

Result<std::unique_ptr<LogFile>> LogFile::open(const std::string& path) {
  bool created = false;
  int descriptor = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  if (descriptor < 0 && errno == ENOENT) {
    // O_EXCL makes success mean that this call made the file, so `created` is true only for a file
    // whose directory entry is new.
    descriptor = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = descriptor >= 0;
  }
  // A FILE that can be written but not read (a terminal of another user,
  // a write-only device) takes the rows all the same.
  if (descriptor < 0 && errno == EACCES)
    descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (descriptor < 0) return Failure{system_error("open", path)};
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    // The message is built before close(), which could overwrite errno.
    const Failure failure{system_error("examine", path)};
    ::close(descriptor);
    return failure;
  }
  if (created) sync_directory(path);
  // Anything but a regular file counts as size 0, hence empty, so neither the form check nor the
  // repair tries to read it.
  const bool regular = S_ISREG(status.st_mode);
  return std::unique_ptr<LogFile>(
      new LogFile(descriptor, path, regular ? static_cast<long long>(status.st_size) : 0, regular));
}

LogFile::LogFile(int descriptor, std::string path, long long size, bool regular)
    : descriptor_(descriptor), path_(std::move(path)), size_(size), regular_(regular) {}

LogFile::~LogFile() { ::close(descriptor_); }

Status LogFile::checkForm(const LogForm& form) const {
  if (empty()) return success();
  std::string first;
  char chunk[4096];
  // Stops at the first '\n', at the end of the file or once 64 KiB are gathered. Reading at offset
  // first.size() continues where the last chunk ended, even after a short read.
  while (first.size() < kLongestFirstLine && first.find('\n') == std::string::npos) {
    const ssize_t got = ::pread(descriptor_, chunk, sizeof chunk, static_cast<off_t>(first.size()));
    if (got < 0) {
      // Not readable (opened write-only): the form cannot be checked, and a
      // file that cannot be read is no table to keep whole.
      if (errno == EBADF) return success();
      return Failure{system_error("read", path_)};
    }
    if (got == 0) break;
    first.append(chunk, static_cast<std::size_t>(got));
  }
  // Without a '\n', find() gives npos and the whole text read so far is kept as the first line.
  first = first.substr(0, first.find('\n'));
  if (log_begins_in_form(first, form)) return success();
  // The cut comes before the escaping, so 160 bytes of the file are shown and no escape is split,
  // though the shown text can be longer.
  std::string shown = one_line(first.substr(0, kShownLineLength));
  if (first.size() > kShownLineLength) shown += "...";
  return Failure{path_ + " holds rows of another form; its first line is " + quoted(shown) +
                 ", this run writes " + quoted(log_form_text(form)) +
                 ": give another file, or the options that wrote this one"};
}

Status LogFile::endLastLine() {
  if (empty()) return success();
  // Starts as a line end, so a read that gives nothing adds no newline.
  char last = '\n';
  const ssize_t got = ::pread(descriptor_, &last, 1, static_cast<off_t>(size_ - 1));
  if (got < 0 && errno != EBADF) return Failure{system_error("read", path_)};
  if (got == 1 && last != '\n') return write("\n");
  return success();
}

Status LogFile::line(std::string_view text) { return write(std::string(text) + "\n"); }

Status LogFile::write(std::string_view text) {
  while (!text.empty()) {
    // write() may take only part: if 60 of 100 bytes are accepted, the next round sends the other
    // 40. An interrupted call is simply repeated.
    const ssize_t written = ::write(descriptor_, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Failure{system_error("write", path_)};
    }
    text.remove_prefix(static_cast<std::size_t>(written));
    // Counted per accepted part, so empty() turns false even if a later part fails.
    size_ += written;
  }
  if (regular_ && ::fdatasync(descriptor_) != 0) return Failure{system_error("write", path_)};
  return success();
}

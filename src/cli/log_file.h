#pragma once
// The file that poll --output appends its rows to, over as many runs as the
// technician likes. Three promises keep such a log one readable table:
//
// - Rows go on only after rows of the same form: a CSV file's header line
//   (its column names and separator) must be the one this run writes, and
//   a JSON or text log must begin with a line of this run's kind. Otherwise
//   nothing is appended, and the message shows both forms.
// - A last line without its line end (the run before was cut off in the
//   middle of a row) is ended first, so that the next row is a line of its
//   own rather than glued to the torn one.
// - Each row is on the storage before the next sample is taken: written and
//   then fdatasync'ed, so a power cut loses at most the row being written.
//   A file created by the run has its directory entry synced as well.

#include <memory>
#include <string>
#include <string_view>

#include "result.h"

enum class LogFormat { Text, Csv, Json };

// The rows that one run writes.
struct LogForm {
  LogFormat format = LogFormat::Text;
  std::string csvHeader;  // CSV: the header line of this run
};

// This run's first line as a message shows it: the CSV header, or the
// pattern of a text or JSON row.
std::string log_form_text(const LogForm& form);

// Whether a log that begins with `firstLine` holds rows of `form`.
bool log_begins_in_form(std::string_view firstLine, const LogForm& form);

class LogFile {
 public:
  // Opens PATH for appending; created when missing.
  static Result<std::unique_ptr<LogFile>> open(const std::string& path);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Nothing in the file yet: the CSV header is to be written.
  bool empty() const { return size_ == 0; }
  // A failure, naming the file's first line and this run's form, when the
  // file holds rows of another form.
  Status checkForm(const LogForm& form) const;
  // Ends a last line that has no line end.
  Status endLastLine();
  // The text and a line end, on the storage when this returns.
  Status line(std::string_view text);

 private:
  LogFile(int descriptor, std::string path, long long size, bool regular);
  Status write(std::string_view text);

  int descriptor_;
  std::string path_;
  long long size_;
  // Only a regular file is synced (and read back): a terminal or a pipe
  // given as FILE takes the rows as written.
  bool regular_;
};

/*
 * Sends results and messages to their separate streams, flushing after each write. With tracing
 * on, results move to a duplicate of standard output before descriptor 1 is redirected. The first
 * failed write is remembered, and later results are dropped.
 */
#include "cli/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

ResultsOutput::ResultsOutput(bool trace) {
  if (!trace) return;
  const int results = ::dup(STDOUT_FILENO);
  std::FILE* stream = results >= 0 ? ::fdopen(results, "w") : nullptr;
  if (!stream) {
    if (results >= 0) ::close(results);
    return;  // results and trace then share standard output
  }
  // Text already buffered must leave before dup2(), or it would come out on standard error.
  std::fflush(stdout);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  // libmodbus prints an answer's bytes without a closing newline; unbuffered,
  // the trace keeps its order with the messages on standard error.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  stream_ = stream;
  ownsStream_ = true;
}

ResultsOutput::~ResultsOutput() {
  // Only the duplicate is closed; stdout itself is not owned.
  if (ownsStream_) std::fclose(stream_);
}

void ResultsOutput::line(std::string_view text) { write(std::string(text) + "\n"); }

void ResultsOutput::text(std::string_view text) { write(text); }

void ResultsOutput::write(std::string_view text) {
  if (broken_ || writeError_) return;
  // Cleared so that an old EPIPE is not taken for this write's error; if none is set, EIO stands
  // in.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream_) == text.size();
  if (written && std::fflush(stream_) == 0) return;
  if (errno == EPIPE)
    broken_ = true;
  else
    writeError_ = std::strerror(errno != 0 ? errno : EIO);
  std::clearerr(stream_);
}

void message(std::string_view text) { error_line("flowtool-cli: " + std::string(text)); }

void error_line(std::string_view text) {
  const std::string line = std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

bool error_output_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

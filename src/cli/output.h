#pragma once
// Where the command line writes: results on standard output, everything
// else on standard error.
//
// libmodbus prints its frame trace on standard output. While tracing, the
// results therefore go to a duplicate of standard output, and descriptor 1
// is pointed at standard error, so that the results stay clean (valid JSON
// with --json --trace) and the trace lands beside the messages.
//
// A reader that has gone away (a closed pipe) makes the results output
// "broken": the commands stop at their next step and the program ends
// quietly. SIGPIPE is ignored for that (see interrupt.h).

#include <cstdio>
#include <string_view>

class ResultsOutput {
 public:
  explicit ResultsOutput(bool trace);
  ~ResultsOutput();
  ResultsOutput(const ResultsOutput&) = delete;
  ResultsOutput& operator=(const ResultsOutput&) = delete;

  // The text and a newline, flushed at once, so a pipe sees each line as it
  // is made.
  void line(std::string_view text);
  // The text as it is (it ends with its own newline), flushed.
  void text(std::string_view text);

  // The reader is gone (EPIPE).
  bool broken() const { return broken_; }
  // Writing failed for another reason (a full disk); errno's text.
  const char* writeError() const { return writeError_; }

 private:
  void write(std::string_view text);

  std::FILE* stream_ = stdout;
  bool ownsStream_ = false;
  bool broken_ = false;
  const char* writeError_ = nullptr;
};

// "flowtool-cli: TEXT" on standard error.
void message(std::string_view text);
// A line on standard error as it is.
void error_line(std::string_view text);
bool error_output_is_terminal();

#pragma once
// A log of one line per event (the request log, the answer log), appended and
// flushed at once so that a test can read it while the meter runs.

#include <string>

class LineLog {
 public:
  LineLog() = default;
  ~LineLog();
  LineLog(const LineLog&) = delete;
  LineLog& operator=(const LineLog&) = delete;

  // An empty path keeps no log.
  bool open(const std::string& path, std::string* error);
  void append(const std::string& line);

 private:
  int fd_ = -1;
};

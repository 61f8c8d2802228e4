#pragma once
// The request log: one line per request received, appended and flushed at
// once so that a test can read it while the meter runs.

#include <string>

class RequestLog {
 public:
  RequestLog() = default;
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // An empty path keeps no log.
  bool open(const std::string& path, std::string* error);
  void append(const std::string& line);

 private:
  int fd_ = -1;
};

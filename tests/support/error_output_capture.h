#pragma once
// Captures what the program writes to standard error (its warnings for the
// developer) for the life of the object, by pointing file descriptor 2 at a
// temporary file.

#include <QStringList>
#include <QTemporaryFile>

class ErrorOutputCapture {
 public:
  ErrorOutputCapture();
  ~ErrorOutputCapture();
  ErrorOutputCapture(const ErrorOutputCapture&) = delete;
  ErrorOutputCapture& operator=(const ErrorOutputCapture&) = delete;

  // Every line written to standard error since the capture started.
  QStringList lines();

 private:
  QTemporaryFile file_;
  int savedStderr_ = -1;
};

#pragma once
// Captures what the program writes to standard output (the console log and
// libmodbus's traffic trace alike) for the life of the object, by pointing
// file descriptor 1 at a temporary file.

#include <QStringList>
#include <QTemporaryFile>

class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Every line written since the capture started (or since clear()).
  QStringList lines();
  // The lines without libmodbus's traffic trace.
  QStringList consoleLines();
  void clear();

 private:
  QTemporaryFile file_;
  int savedStdout_ = -1;
  qint64 start_ = 0;
};

// True for a line of libmodbus's traffic trace ("[01][03]...", "<01><03>...",
// "Waiting for a confirmation...", and so on).
bool is_trace_line(const QString& line);

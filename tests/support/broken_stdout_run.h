#pragma once
// Runs a program whose standard output is a pipe that nobody reads any more
// (as in `program | head -1` once head has ended): every write there fails
// with EPIPE, or ends the program by SIGPIPE where the signal is not ignored.
// Standard error is collected; the environment is the test's own plus
// `environment` ("NAME=value" entries, which replace the test's).

#include <QString>
#include <QStringList>

struct ProcessEnd {
  bool started = false;
  bool exited = false;  // ended by exit(), not by a signal
  int exitCode = -1;
  int signal = 0;  // the signal that ended it, 0 when it exited
  QString errorOutput;

  // "exit code N" or "signal N", and the error output, for a test message.
  QString describe() const;
};

// Waits at most `waitSeconds` for the end, then kills the program (a bound
// for a hung program, not a measure of time).
ProcessEnd run_with_broken_stdout(const QString& program, const QStringList& arguments,
                                  const QStringList& environment, int waitSeconds);

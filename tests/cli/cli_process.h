#pragma once
// flowtool-cli as a child process of a test: its exit status, standard
// output and standard error. Standard input is empty.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

struct CliRun {
  int exitCode = -1;
  bool finished = false;
  QString out;
  QString err;

  QStringList outLines() const { return out.split('\n', Qt::SkipEmptyParts); }
  QStringList errLines() const { return err.split('\n', Qt::SkipEmptyParts); }
  // For QVERIFY2: the status and both outputs.
  QByteArray describe() const;
};

// Runs flowtool-cli with `arguments` in `workingDirectory` (the current one
// when empty) and waits at most a minute.
CliRun run_cli(const QStringList& arguments, const QString& workingDirectory = {});

// Runs `flowtool-cli ARGUMENTS | READER` in bash; the standard output is the
// reader's, and "cli exit N" (flowtool-cli's status) ends the standard error.
CliRun run_cli_into_pipe(const QString& reader, const QStringList& arguments);

// A run of flowtool-cli that the test steers while it runs; it is killed
// when it goes out of scope still running.
struct LiveCli {
  QProcess process;

  explicit LiveCli(const QStringList& arguments);
  ~LiveCli();
  LiveCli(const LiveCli&) = delete;
  LiveCli& operator=(const LiveCli&) = delete;

  // What it has written to standard output so far.
  QByteArray output();
  // Waits until `done` holds; false after 20 s or once the program ended.
  bool waitFor(const std::function<bool()>& done);
  bool waitForOutput(const QByteArray& text);
  bool waitForOutputLines(int lines);
};

#pragma once
// flowtool-cli as a child process of a test: its exit status, standard
// output and standard error. Standard input is empty.

#include <QString>
#include <QStringList>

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

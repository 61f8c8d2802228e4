/*
 * Runs child processes with an empty standard input and turns their output and exit into plain
 * values. One-shot runs share a helper that blocks until the program ends or is killed at the time
 * limit; the live variant polls a condition while Qt fills the buffers.
 */
#include "cli_process.h"

#include <QElapsedTimer>
#include <QProcess>

QByteArray CliRun::describe() const {
  return QString("exit %1\n--- stdout:\n%2--- stderr:\n%3").arg(exitCode).arg(out, err).toUtf8();
}

namespace {

CliRun run(const QString& program, const QStringList& arguments, const QString& workingDirectory) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
  process.start();
  CliRun result;
  result.finished = process.waitForFinished(60000);
  if (!result.finished) {
    process.kill();
    process.waitForFinished();
  }
  // A crashed or killed program gives -1, so a signal number is not taken for an exit status.
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

}  // namespace

CliRun run_cli(const QStringList& arguments, const QString& workingDirectory) {
  return run(FLOWTOOL_CLI_PATH, arguments, workingDirectory);
}

CliRun run_cli_into_pipe(const QString& reader, const QStringList& arguments) {
  // bash takes the word after the script as $0 and the rest as "$@", so arguments need no quoting;
  // the reader is pasted in as shell text.
  const QString script =
      QString(R"("$0" "$@" | %1; echo "cli exit ${PIPESTATUS[0]}" >&2)").arg(reader);
  return run("bash", QStringList{"-c", script, FLOWTOOL_CLI_PATH} + arguments, {});
}

LiveCli::LiveCli(const QStringList& arguments) {
  process.setProgram(FLOWTOOL_CLI_PATH);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start();
}

LiveCli::~LiveCli() {
  if (process.state() == QProcess::NotRunning) return;
  process.kill();
  process.waitForFinished();
}

// Peeking leaves the bytes buffered, so a test can still read the whole output at the end.
QByteArray LiveCli::output() { return process.peek(1 << 20); }

bool LiveCli::waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 20000 || process.state() == QProcess::NotRunning) return false;
    process.waitForReadyRead(50);
  }
  return true;
}

bool LiveCli::waitForOutput(const QByteArray& text) {
  return waitFor([&] { return output().contains(text); });
}

bool LiveCli::waitForOutputLines(int lines) {
  return waitFor([&] { return output().count('\n') >= lines; });
}

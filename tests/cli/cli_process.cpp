#include "cli_process.h"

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
  const QString script =
      QString(R"("$0" "$@" | %1; echo "cli exit ${PIPESTATUS[0]}" >&2)").arg(reader);
  return run("bash", QStringList{"-c", script, FLOWTOOL_CLI_PATH} + arguments, {});
}

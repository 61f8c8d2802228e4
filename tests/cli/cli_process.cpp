#include "cli_process.h"

#include <QProcess>

QByteArray CliRun::describe() const {
  return QString("exit %1\n--- stdout:\n%2--- stderr:\n%3").arg(exitCode).arg(out, err).toUtf8();
}

CliRun run_cli(const QStringList& arguments, const QString& workingDirectory) {
  QProcess process;
  process.setProgram(FLOWTOOL_CLI_PATH);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
  process.start();
  CliRun run;
  run.finished = process.waitForFinished(60000);
  if (!run.finished) {
    process.kill();
    process.waitForFinished();
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

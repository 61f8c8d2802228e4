#include "console_capture.h"

#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>

ConsoleCapture::ConsoleCapture() {
  file_.open();
  std::fflush(stdout);
  savedStdout_ = ::dup(STDOUT_FILENO);
  ::dup2(file_.handle(), STDOUT_FILENO);
}

ConsoleCapture::~ConsoleCapture() {
  std::fflush(stdout);
  // Qt Test reports a failure on standard output, which is captured here:
  // hand what was captured to standard error so that the report is seen.
  if (QTest::currentTestFailed()) {
    QFile reader(file_.fileName());
    if (reader.open(QIODevice::ReadOnly)) {
      const QByteArray captured = reader.readAll();
      std::fwrite(captured.data(), 1, captured.size(), stderr);
    }
  }
  ::dup2(savedStdout_, STDOUT_FILENO);
  ::close(savedStdout_);
}

QStringList ConsoleCapture::lines() {
  std::fflush(stdout);
  QFile reader(file_.fileName());
  if (!reader.open(QIODevice::ReadOnly)) return {};
  reader.seek(start_);
  QString text = QString::fromUtf8(reader.readAll());
  if (text.endsWith('\n')) text.chop(1);
  if (text.isEmpty()) return {};
  // Qt's own warnings reach standard output through Qt Test's message
  // handler; they are not the program's console log.
  static const QRegularExpression qtTestMessage(
      R"(^(QWARN|QDEBUG|QINFO|QSYSTEM|QCRITICAL|QFATAL) +:)");
  QStringList lines;
  for (const QString& line : text.split('\n'))
    if (!qtTestMessage.match(line).hasMatch()) lines << line;
  return lines;
}

QStringList ConsoleCapture::consoleLines() {
  QStringList result;
  for (const QString& line : lines())
    if (!is_trace_line(line)) result << line;
  return result;
}

void ConsoleCapture::clear() {
  std::fflush(stdout);
  QFile reader(file_.fileName());
  start_ = reader.size();
}

bool is_trace_line(const QString& line) {
  // A request frame is never shorter than eight bytes; a single bracketed
  // number is the console's raw-value line of one register, such as "[14]".
  static const QRegularExpression frame(R"(^(\[[0-9A-Fa-f]{2}\]){2,}$|^(<[0-9A-Fa-f]{2}>)+$)");
  return frame.match(line).hasMatch() || line.startsWith("Waiting for a") ||
         line.startsWith("Opening ") || line.startsWith("Bytes flushed") ||
         line.startsWith("ERROR ") || line.startsWith("Sleep for");
}

#include "console_capture.h"

#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <cstdio>

ConsoleCapture::ConsoleCapture() {
  file_.open();
  std::fflush(stdout);
  savedStdout_ = ::dup(STDOUT_FILENO);
  ::dup2(file_.handle(), STDOUT_FILENO);
}

ConsoleCapture::~ConsoleCapture() {
  std::fflush(stdout);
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
  return text.split('\n');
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
  static const QRegularExpression frame(R"(^(\[[0-9A-Fa-f]{2}\])+$|^(<[0-9A-Fa-f]{2}>)+$)");
  return frame.match(line).hasMatch() || line.startsWith("Waiting for a") ||
         line.startsWith("Opening ") || line.startsWith("Bytes flushed") ||
         line.startsWith("ERROR ") || line.startsWith("Sleep for");
}

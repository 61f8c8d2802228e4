// flowtool-report-pdf: a commissioning report's page (HTML, UTF-8) on
// standard input, the PDF on standard output. flowtool-cli starts it for its
// `report` command, so that the command line itself never loads Qt GUI and
// its other commands start as quickly as ever. It opens no file and no
// display: without QT_QPA_PLATFORM it draws on the offscreen platform.

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "report/report_document.h"

namespace {

// Far more than any report's page; a longer input is refused.
constexpr qint64 kReportPageMaxBytes = 4 * 1024 * 1024;

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly)) {
    std::fputs("flowtool-report-pdf: cannot read standard input\n", stderr);
    return 1;
  }
  // Read to the end: one read of a pipe may give only part of the page.
  QByteArray html;
  while (html.size() <= kReportPageMaxBytes) {
    const QByteArray piece = in.read(64 * 1024);
    if (piece.isEmpty()) break;
    html += piece;
  }
  if (html.size() > kReportPageMaxBytes) {
    std::fputs("flowtool-report-pdf: the page is too long\n", stderr);
    return 1;
  }
  const QByteArray pdf = report_pdf(QString::fromUtf8(html));
  if (pdf.isEmpty()) {
    std::fputs("flowtool-report-pdf: no PDF was made\n", stderr);
    return 1;
  }
  QFile out;
  if (!out.open(stdout, QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.flush()) {
    std::fputs("flowtool-report-pdf: cannot write standard output\n", stderr);
    return 1;
  }
  return 0;
}

#include "report/report_document.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QVariant>

namespace {

// A font with Cyrillic letters in every Debian installation that has the
// fonts-dejavu-core package; Qt embeds the glyphs it uses in the PDF.
constexpr const char* kReportFontFamily = "DejaVu Sans";
constexpr int kReportFontPoints = 9;
constexpr int kReportResolution = 300;
// The printer's own margin; the text layout adds its page margin of about
// 2 cm inside it when it prints.
constexpr qreal kReportMarginMm = 5;

}  // namespace

ReportDocument::ReportDocument(const QString& html, QObject* parent) : QTextDocument(parent) {
  QFont font(kReportFontFamily);
  font.setPointSize(kReportFontPoints);
  // No ligatures: "fl" and "fi" stay two letters, so that the PDF's text can
  // be searched and copied as it reads.
  font.setStyleStrategy(QFont::PreferNoShaping);
  setDefaultFont(font);
  setHtml(html);
}

QVariant ReportDocument::loadResource(int, const QUrl&) { return {}; }

QByteArray report_pdf(const QString& html) {
  QByteArray pdf;
  QBuffer buffer(&pdf);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(kReportResolution);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                    QMarginsF(kReportMarginMm, kReportMarginMm, kReportMarginMm, kReportMarginMm),
                    QPageLayout::Millimeter));
    writer.setCreator("flowtool");
    ReportDocument document(html);
    document.print(&writer);
  }
  return pdf;
}

#pragma once
// A commissioning report's page (report_html()) laid out by the toolkit's
// text layout, for a PDF, a preview or a printer. Only Qt GUI: the meter
// library and the command line stay free of it, and the window links it.

#include <QByteArray>
#include <QString>
#include <QTextDocument>

// A text document that loads nothing: an image, a style sheet or any other
// resource that a page names stays empty, so that no page, whatever it
// holds, can pull a local file into a report.
class ReportDocument : public QTextDocument {
 public:
  explicit ReportDocument(const QString& html, QObject* parent = nullptr);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};

// The page as an A4 PDF, with the fonts it uses embedded.
QByteArray report_pdf(const QString& html);

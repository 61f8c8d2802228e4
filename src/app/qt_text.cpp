/*
 * Converts text between UTF-8 and Qt strings; an invalid variant becomes empty.
 */
#include "app/qt_text.h"

QString qtext(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string std_text(const QVariant& value) { return value.toString().toStdString(); }

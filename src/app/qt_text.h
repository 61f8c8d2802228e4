#pragma once
// Texts between the meter library (std::string, UTF-8) and the widgets
// (QString): the one place where they are converted.

#include <QString>
#include <QVariant>
#include <string>
#include <string_view>

// A library text as the widgets' text.
QString qtext(std::string_view text);

// A value delivered by a window (a box's text or number) as a library text.
std::string std_text(const QVariant& value);

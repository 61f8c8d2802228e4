#pragma once
// A commissioning report as an HTML page for the toolkit's text layout
// (Qt's rich-text subset), which the renderer turns into a PDF or prints.
//
// Every text that comes from outside (what the technician typed, a file's
// name and time, the meter's own texts, the causes of failures) is escaped:
// it is shown as it is written and can never become markup, so it cannot
// pull in a file, an image or a link, nor change the layout. The page
// references nothing outside itself.

#include <string>
#include <string_view>

#include "device/commissioning_report.h"
#include "device/report_texts.h"

std::string report_html(const CommissioningReport& report, ReportLanguage language);

// The text with &, <, >, " and ' as character references and control
// characters dropped; with `lineBreaks`, a line break becomes <br/> (the
// notes), else a blank.
std::string html_escaped(std::string_view text, bool lineBreaks = false);

/*
 * Turns a finished report into one HTML page in the chosen language. report_html makes a
 * ReportPage and passes it through the section functions, each of which appends to the same
 * string, so the order of the calls is the order on the page. Cells, rows and paragraphs take
 * HTML, not plain text: words from the language table are escaped by word(), and text from the
 * report goes through html_escaped before it is added. Values that could not be read keep their
 * place in the page and show a "not read" mark.
 */
#include "device/report_html.h"

#include <cstdio>

#include "device/encodings.h"
#include "device/measurement_rows.h"
#include "device/parameters.h"

namespace {

// The report's words and a table row of label and value.
class ReportPage {
 public:
  explicit ReportPage(ReportLanguage language) : language_(language) {}

  // The result is already escaped; passing it through html_escaped again would show its entities
  // as text.
  std::string word(ReportText text) const { return html_escaped(report_text(language_, text)); }
  std::string notRead() const { return "<i>" + word(ReportText::NotRead) + "</i>"; }

  void heading(ReportText text) { html_ += "<h3>" + word(text) + "</h3>\n"; }
  void openTable() {
    html_ += "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\">\n";
  }
  void closeTable() { html_ += "</table>\n"; }
  // `value` is HTML already.
  void row(ReportText label, const std::string& value) {
    html_ += "<tr><td width=\"35%\">" + word(label) + "</td><td>" + value + "</td></tr>\n";
  }
  // The values are inserted as they are, so a caller escapes plain text first. The flag changes
  // the tag of the whole row.
  void cells(const std::initializer_list<std::string>& values, bool header = false) {
    const char* tag = header ? "th" : "td";
    html_ += "<tr>";
    for (const std::string& value : values)
      html_ += std::string("<") + tag + ">" + value + "</" + tag + ">";
    html_ += "</tr>\n";
  }
  void paragraph(const std::string& value) { html_ += "<p>" + value + "</p>\n"; }
  // Appends without a wrapper or escaping; a tag opened through here has to be closed by its
  // caller.
  void raw(const std::string& value) { html_ += value; }

  const std::string& html() const { return html_; }
  ReportLanguage language() const { return language_; }

 private:
  ReportLanguage language_;
  std::string html_;
};

// An empty text gives an empty cell, not the "not read" mark, since these fields are typed or
// supplied and not read from the meter.
std::string typed_or_blank(const std::string& text) { return html_escaped(text); }

std::string parameter_cell(const ReportPage& page, Parameter parameter,
                           const std::optional<std::uint16_t>& raw) {
  // Three outcomes: no value gives the "not read" mark, a value with a text gives that text, and a
  // DN or field type past its table gives the raw number with a note, so the reader still sees
  // what the register held.
  if (!raw) return page.notRead();
  if (const auto text = parameter_text(parameter, *raw)) return html_escaped(*text);
  return std::to_string(*raw) + " (" + page.word(ReportText::OutsideTable) + ")";
}

// A parameter's name as the meter's documents write it.
std::string parameter_label(const ReportPage& page, Parameter parameter) {
  switch (parameter) {
    case Parameter::Kq:
      return "Kq";
    case Parameter::Kf:
      return "Kf";
    case Parameter::Dn:
      return "DN";
    // Leaves the switch for the return below, as this name is the only one that depends on the
    // language.
    case Parameter::FieldType:
      break;
  }
  return page.word(ReportText::FieldType);
}

// The member pointer picks minimum, mean or maximum, so one function serves the three columns.
// Without figures each of them shows the "not read" mark.
std::string figure(const std::optional<ValueFigures>& figures, double ValueFigures::*which,
                   int decimals, const ReportPage& page) {
  if (!figures) return page.notRead();
  return measurement_number((*figures).*which, decimals, false);
}

std::string run_seconds_text(double seconds) {
  char text[32];
  // One decimal, rounded: 59.96 prints as 60.0.
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

void header_section(ReportPage& page, const CommissioningReport& report) {
  page.raw("<h2>" + page.word(ReportText::Title) + "</h2>\n");
  // The notice stands above the first table so that a report with gaps is recognised before its
  // values are read.
  if (!report.complete()) page.paragraph("<b>" + page.word(ReportText::Incomplete) + "</b>");
  page.openTable();
  page.row(ReportText::Tool, typed_or_blank(report.tool));
  page.row(ReportText::DateTime, typed_or_blank(report.time));
  page.row(ReportText::Technician, typed_or_blank(report.technician));
  page.row(ReportText::Site, typed_or_blank(report.site));
  // Notes are the one field whose line breaks are kept; in the other fields a line break becomes a
  // space.
  page.row(ReportText::Notes, html_escaped(report.notes, true));
  page.closeTable();
}

void meter_section(ReportPage& page, const CommissioningReport& report) {
  page.heading(ReportText::MeterSection);
  page.openTable();
  if (report.meter) {
    const Identification& meter = *report.meter;
    // An empty name is a valid reading from older software, so it gets a word of its own instead
    // of the "not read" mark.
    page.row(ReportText::SoftwareName,
             meter.name.empty() ? page.word(ReportText::Unnamed) : html_escaped(meter.name));
    page.row(ReportText::SoftwareVersion, html_escaped(meter.versionText));
    page.row(ReportText::SerialNumber, std::to_string(meter.serialNumber));
  } else {
    // The same three rows appear without an identification, so the table keeps its shape.
    page.row(ReportText::SoftwareName, page.notRead());
    page.row(ReportText::SoftwareVersion, page.notRead());
    page.row(ReportText::SerialNumber, page.notRead());
  }
  page.closeTable();
}

void connection_section(ReportPage& page, const ReportConnection& connection) {
  page.heading(ReportText::ConnectionSection);
  page.openTable();
  page.row(connection.overTcp ? ReportText::Gateway : ReportText::Port,
           html_escaped(connection.line));
  // Stands in for a baud rate that is not set or a framing that is empty. Each is judged by its
  // own value, not by overTcp.
  const std::string gateways = page.word(ReportText::GatewaysLine);
  page.row(ReportText::BaudRate, connection.baud ? std::to_string(*connection.baud) : gateways);
  page.row(ReportText::Framing,
           connection.framing.empty() ? gateways : html_escaped(connection.framing));
  page.row(ReportText::Address, std::to_string(connection.slave));
  page.closeTable();
}

void parameters_section(ReportPage& page, const CommissioningReport& report) {
  page.heading(ReportText::ParametersSection);
  std::string source;
  if (report.asFoundSource == AsFoundSource::File) {
    source = page.word(ReportText::AsFoundFile) + " " + html_escaped(report.asFoundFile);
    // The time is added only when the file carried one, which avoids a label with nothing after
    // it.
    if (!report.asFoundTime.empty())
      source +=
          ", " + page.word(ReportText::AsFoundFileTaken) + " " + html_escaped(report.asFoundTime);
  } else {
    source = page.word(ReportText::AsFoundFirstRead);
  }
  page.paragraph(source);
  // Set only when the as-found serial differs from the identified meter's; the number printed is
  // that of the other meter.
  if (report.asFoundOtherSerial)
    page.paragraph("<b>" + page.word(ReportText::AsFoundOtherMeter) + " " +
                   std::to_string(*report.asFoundOtherSerial) + "</b>");
  page.openTable();
  page.cells({page.word(ReportText::Parameter), page.word(ReportText::AsFound),
              page.word(ReportText::AsLeft), page.word(ReportText::Change)},
             true);
  for (const ReportParameter& row : report.parameters) {
    // Has three states: changed, unchanged, or no answer. No answer prints a dash, so it cannot be
    // taken for "unchanged".
    const auto changed = row.changed();
    std::string change = changed ? (*changed ? "<b>" + page.word(ReportText::Changed) + "</b>"
                                             : page.word(ReportText::Unchanged))
                                 : std::string("&#8212;");
    std::string asLeft = parameter_cell(page, row.parameter, row.asLeft);
    // Tests for an answer before looking at it; a changed row is then bold in both its as-left and
    // its change cell.
    if (changed && *changed) asLeft = "<b>" + asLeft + "</b>";
    page.cells({parameter_label(page, row.parameter),
                parameter_cell(page, row.parameter, row.asFound), asLeft, change});
  }
  page.closeTable();
}

void run_section(ReportPage& page, const ReportRun& run) {
  page.heading(ReportText::RunSection);
  page.openTable();
  const std::string unit = " " + page.word(ReportText::Seconds);
  // The measured length comes first and the planned one in brackets, so a run planned for 60 s and
  // ended after 12.5 s shows 12.5 and then (60), each with its unit.
  std::string length = run_seconds_text(run.seconds) + unit + " (" +
                       std::to_string(run.planned.count()) + unit + ")";
  if (run.stopped) length += ", " + page.word(ReportText::RunStopped);
  page.row(ReportText::RunLength, length);
  page.row(ReportText::Samples, std::to_string(run.samples));
  page.row(ReportText::FailedSamples, std::to_string(run.failedSamples));
  // Index 2 is the volume: the columns here follow the order of a sample's values, flow, velocity,
  // volume.
  const int volumeDecimals = kMeasurementColumns[2].decimals;
  page.row(ReportText::VolumeStart,
           run.volumeStart ? measurement_number(*run.volumeStart, volumeDecimals, false)
                           : page.notRead());
  page.row(ReportText::VolumeEnd, run.volumeEnd
                                      ? measurement_number(*run.volumeEnd, volumeDecimals, false)
                                      : page.notRead());
  page.closeTable();
  // An empty paragraph keeps the run's two tables apart.
  page.raw("<p></p>\n");
  page.openTable();
  page.cells({page.word(ReportText::Quantity), page.word(ReportText::Minimum),
              page.word(ReportText::Mean), page.word(ReportText::Maximum)},
             true);
  // Builds one quantity's row; all three figures come from the same optional, so they are present
  // or missing together.
  const auto figures_row = [&](ReportText label, const std::optional<ValueFigures>& figures,
                               int decimals) {
    page.cells({page.word(label), figure(figures, &ValueFigures::min, decimals, page),
                figure(figures, &ValueFigures::mean, decimals, page),
                figure(figures, &ValueFigures::max, decimals, page)});
  };
  figures_row(ReportText::Flow, run.flow, kMeasurementColumns[0].decimals);
  figures_row(ReportText::Velocity, run.velocity, kMeasurementColumns[1].decimals);
  page.closeTable();
}

std::string failure_subject(const ReportPage& page, const ReportFailure& failure) {
  switch (failure.step) {
    case ReportStep::Identification:
      return page.word(ReportText::Identification);
    case ReportStep::AsFound:
    case ReportStep::AsLeft:
      // The parameter is dereferenced without a test, so a failure of these two steps must carry
      // one, as ReportGathering::readParameter records it.
      return page.word(failure.step == ReportStep::AsFound ? ReportText::AsFound
                                                           : ReportText::AsLeft) +
             ", " + parameter_label(page, *failure.parameter);
    case ReportStep::Sample:
      break;
  }
  // The order must match the sample's columns, because the failure's column number is the index: 0
  // is flow, 1 velocity, 2 volume.
  static constexpr ReportText kColumnWords[] = {ReportText::Flow, ReportText::Velocity,
                                                ReportText::Volume};
  // A merged entry gives how often it happened and where it began: count 3 and first sample 5
  // print 3, the linking words, then 5.
  return page.word(ReportText::SampleFailure) + ", " + page.word(kColumnWords[failure.column]) +
         " (" + std::to_string(failure.count) + " " + page.word(ReportText::OfSamples) + " " +
         std::to_string(failure.firstSample) + ")";
}

void failures_section(ReportPage& page, const CommissioningReport& report) {
  page.heading(ReportText::FailuresSection);
  // Says outright that nothing failed, so the section is never left empty.
  if (report.failures.empty()) {
    page.paragraph(page.word(ReportText::NoFailures));
    return;
  }
  page.raw("<ul>\n");
  // The subject is HTML already, while the cause is plain text and is escaped here.
  for (const ReportFailure& failure : report.failures)
    page.raw("<li>" + failure_subject(page, failure) + ": " + html_escaped(failure.cause) +
             "</li>\n");
  page.raw("</ul>\n");
}

}  // namespace

std::string html_escaped(std::string_view text, bool lineBreaks) {
  std::string escaped;
  // Only a starting size: the result grows past it when characters turn into entities.
  escaped.reserve(text.size());
  // One pass over the input, so the "&" of an entity just written is not escaped again: "a<b&c"
  // becomes "a&lt;b&amp;c".
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        // Both kinds of quote are replaced, so the result also fits inside a quoted attribute.
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      case '\n':
        escaped += lineBreaks ? "<br/>" : " ";
        break;
      // The cast matters for UTF-8: where char is signed, bytes from 0x80 up are negative and
      // would be dropped as below 0x20. A carriage return is dropped, so "\r\n" gives one break.
      default:
        // Other control characters have no place in a printed page.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) escaped += c;
    }
  }
  return escaped;
}

std::string report_html(const CommissioningReport& report, ReportLanguage language) {
  ReportPage page(language);
  // The page names its encoding because bytes beyond ASCII are copied through unchanged rather
  // than written as entities.
  page.raw(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>"
      "</head><body>\n");
  header_section(page, report);
  meter_section(page, report);
  connection_section(page, report.connection);
  parameters_section(page, report);
  run_section(page, report.run);
  failures_section(page, report);
  page.raw("</body></html>\n");
  return page.html();
}

#include "app/handlers/failure_report.h"

#include <QLabel>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "device/choice_tables.h"
#include "device/encodings.h"
#include "device/register_map.h"
#include "link/modbus_exception.h"

namespace {

using element_key::kStatusBar;

QString number(int value) { return QString::number(value); }

// A typed text inside a short bar text: long typing would push the rest of
// the text out of the bar, the tooltip has it whole.
QString clipped(const QString& typed) {
  constexpr qsizetype kShown = 12;
  return typed.size() <= kShown ? typed : typed.left(kShown - 1) + QChar(0x2026);
}

// Texts of the language table with their placeholders filled in one pass,
// so that a "%1" in a typed text stays as typed.
QString filled(const char* key, const QString& a) { return l_text(key).arg(a); }
QString filled(const char* key, const QString& a, const QString& b) {
  return l_text(key).arg(a, b);
}
QString filled(const char* key, const QString& a, const QString& b, const QString& c) {
  return l_text(key).arg(a, b, c);
}

// The meaning of a Modbus exception code, by its language key.
QString exception_meaning(int code) {
  if (!known_exception_code(code)) return l_text("exception 9");
  const std::string key = "exception " + std::to_string(code);
  return l_text(key.c_str());
}

QString largest_coefficient() { return qtext(coefficient_text(kCoefficientMax)); }

}  // namespace

std::string window_failure_text(const Failure& failure) {
  switch (failure.kind) {
    case FailureKind::NoMaster:
      return "нет Modbus-мастера на открытом порту";
    case FailureKind::ShortAnswer:
      return "неверное число регистров в ответе";
    default:
      return failure.text;
  }
}

void show_failure(Program& program, const BarFailure& failure) {
  QWidget* window = program.mainwindow();
  auto& shown = program.state().shownFailure;
  const QString now = element_text(window, kStatusBar);
  // Several failures in a row: the text before the first of them is kept.
  const QString before = shown && shown->text == now ? shown->before : now;
  shown = ProgramState::ShownFailure{failure.text, before};
  set_element_text(window, kStatusBar, failure.text);
  if (auto* bar = element<QLabel>(window, kStatusBar)) bar->setToolTip(failure.toolTip);
}

void request_succeeded(Program& program) {
  auto& shown = program.state().shownFailure;
  if (!shown) return;
  QWidget* window = program.mainwindow();
  if (element_text(window, kStatusBar) == shown->text)
    set_element_text(window, kStatusBar, shown->before);
  shown.reset();
}

BarFailure request_failure(const Failure& failure, int slave, int baudRate) {
  const QString address = number(slave);
  const QString library = qtext(window_failure_text(failure));
  switch (failure.kind) {
    case FailureKind::Timeout:
      return {filled("failure timeout", address, number(baudRate)),
              filled("failure timeout whole", address, number(baudRate))};
    case FailureKind::Exception: {
      const QString code = number(failure.exceptionCode);
      const QString meaning = exception_meaning(failure.exceptionCode);
      return {filled("failure exception", code, meaning),
              filled("failure exception whole", address, code, meaning)};
    }
    case FailureKind::PortGone:
      return {l_text("failure port gone"), filled("failure port gone whole", library)};
    // A frame that failed its CRC or its slave check: the likely causes are
    // on the line (noise, a second talker), not in the address setting that
    // libmodbus's "not from requested slave" would point at.
    case FailureKind::Crc:
    case FailureKind::Garbled:
      return {filled("failure garbled", address),
              filled("failure garbled whole", address, library)};
    case FailureKind::Stopped:
      return {l_text("failure stopped"), filled("failure stopped whole", address)};
    default:
      break;
  }
  return {filled("failure request", address), filled("failure request whole", address, library)};
}

BarFailure coefficient_not_a_number(const char* name, const QString& typed) {
  // A comma is the likeliest slip: the decimal separator of Russian.
  const char* shortKey = typed.contains(',') ? "refused comma" : "refused not a number";
  return {filled(shortKey, name, largest_coefficient()),
          filled("refused not a number whole", name, typed, largest_coefficient())};
}

BarFailure coefficient_out_of_range(const char* name, const QString& typed) {
  return {filled("refused out of range", name, largest_coefficient()),
          filled("refused out of range whole", name, typed, largest_coefficient())};
}

BarFailure dn_not_in_table(const QString& typed) {
  const QString first = qtext(dn_type.front());
  const QString last = qtext(dn_type.back());
  return {filled("refused dn", first, last), filled("refused dn whole", typed, first, last)};
}

BarFailure field_type_not_in_list(const QString& typed) {
  QStringList names;
  for (const FieldTypeRow& row : field_type) names << qtext(row.name);
  return {l_text("refused field type"),
          filled("refused field type whole", typed, names.join(", "))};
}

BarFailure register_value_not_in_table(const char* name, int address, int value) {
  const QString shown = l_text(name);
  return {filled("failure value not in table", shown, number(address), number(value)),
          filled("failure value not in table whole", shown, number(address), number(value))};
}

BarFailure read_back_differs(const char* name, const QString& written, const QString& held) {
  const QString shown = l_text(name);
  return {filled("read back differs", shown, written, held),
          filled("read back differs whole", shown, written, held)};
}

BarFailure connection_failure(const Failure& failure, const std::string& baudRate,
                              const std::string& port) {
  const QString library = qtext(failure.text);
  switch (failure.kind) {
    case FailureKind::BaudRateRefused: {
      const QString baud = qtext(baudRate);
      return {filled("failure baud", clipped(baud)), filled("failure baud whole", baud, library)};
    }
    case FailureKind::NoPort:
      return {l_text("failure no port"), l_text("failure no port whole")};
    case FailureKind::FramingRefused:
      return {l_text("failure framing"), filled("failure framing whole", library)};
    default:
      // In use, permission denied or any other failed open: the library's
      // text names the cause and, for a permission, its cure.
      return {l_text("failure open"), filled("failure open whole", qtext(port), library)};
  }
}

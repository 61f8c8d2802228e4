#include "app/handlers/parameter_handlers.h"

#include <array>
#include <string>

#include "app/console_error.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/field_freshness.h"
#include "app/handlers/failure_report.h"
#include "app/handlers/handler_guard.h"
#include "app/handlers/meter_fields.h"
#include "device/encodings.h"
#include "device/parameters.h"
#include "link/console.h"
#include "link/quoted.h"

namespace {

namespace key = element_key;

// The events Read All posts, in the order they are handled.
constexpr std::array<const char*, 7> kReadAllEvents = {
    key::kReadFlowButton, key::kReadVelocityButton, key::kReadVolumeButton,   key::kReadDnButton,
    key::kReadKqButton,   key::kReadKfButton,       key::kReadFieldTypeButton};

struct Coefficient {
  const char* name;   // as status bar 1 names it
  const char* label;  // the language key of its row's label
  const char* field;
  Parameter parameter;
  const char* written;  // console line and status bar text of a confirmed write
  // Kq reports every failure as "error number"; Kf only the range test and
  // the rest as "Ошибка: <text>".
  bool everyFailureIsErrorNumber;
};

constexpr Coefficient kKq{"Kq", "Coefficient Kq", key::kKqField, Parameter::Kq, "Write Kq", true};
constexpr Coefficient kKf{"Kf", "\u0421oefficient Kf", key::kKfField, Parameter::Kf, "Write Kf",
                          false};

constexpr std::initializer_list<const char*> kFieldTypeFields = {key::kFieldTypeBox,
                                                                 key::kFieldTypeFrequency};

// A register value that its table does not hold: status bar 1 names the
// register and the value, and the fields are stale.
void value_not_in_table(Program& program, const BarFailure& failure,
                        std::initializer_list<const char*> fields) {
  show_failure(program, failure);
  fields_read_failed(program, fields, failure.text);
}

void report_write_failure(const Coefficient& c, const Failure& failure) {
  if (c.everyFailureIsErrorNumber)
    console_line("error number");
  else
    console_error(window_failure_text(failure));
}

// A write that was refused or failed: the field keeps the typed text, in the
// edited look, with the failure in its tooltip.
void write_refused(Program& program, const char* field, const BarFailure& failure) {
  show_failure(program, failure);
  field_write_failed(program, field, l_text("write failed field").arg(failure.toolTip));
}

void write_failed(Program& program, const Meter& meter, const char* field, const Failure& failure) {
  const QString shown = show_request_failure(program, meter, failure);
  field_write_failed(program, field, l_text("write failed field").arg(shown));
}

void confirm_write(Program& program, const char* text) {
  request_succeeded(program);
  console_line(text);
  set_element_text(main_window(program), key::kStatusBar, text);
}

// What a parameter's read shows, for its Read button and for the read-back
// after a write alike: the raw-value line, the field's text and its record.
// False when the value is past its table, which is then shown as a failure
// and leaves the box's text.
bool show_coefficient(Program& program, const Coefficient& c, const ParameterReading& read) {
  console_line(raw_value_line({read.value}));
  return show_register_value(program, parameter_info(c.parameter).address, read.value, read.slave,
                             QDateTime::currentDateTime());
}

bool show_dn(Program& program, const ParameterReading& read) {
  console_line(raw_value_line({read.value}));
  if (show_register_value(program, reg::kDn, read.value, read.slave, QDateTime::currentDateTime()))
    return true;
  console_error("DN с номером " + std::to_string(read.value) + " нет в таблице");
  // The box keeps its text, which is not the meter's value.
  value_not_in_table(program, register_value_not_in_table("DN Type", reg::kDn, read.value),
                     {key::kDnBox});
  return false;
}

bool show_field_type(Program& program, const ParameterReading& read) {
  // A value past the table writes no console line; the box keeps its text,
  // which is not the meter's value.
  if (!field_type_row(read.value)) {
    value_not_in_table(program,
                       register_value_not_in_table("Field Type", reg::kFieldType, read.value),
                       kFieldTypeFields);
    return false;
  }
  console_line(raw_value_line({read.value}));
  return show_register_value(program, reg::kFieldType, read.value, read.slave,
                             QDateTime::currentDateTime());
}

// After a confirmed write the meter is asked what it holds, with the request
// of the parameter's Read button and its console line, and the field shows
// the answer: a value cut before writing (2.00007 sent as 20000) shows as the
// meter keeps it. A meter that acknowledged the write and kept another value
// (a write it ignored, a value it limited) is a failure naming both.
template <typename Show>
void read_back(Program& program, Meter& meter, Parameter parameter, std::uint16_t written,
               const char* field, std::initializer_list<const char*> fields, const char* label,
               Show show) {
  const auto read = read_parameter_from(program, meter, parameter, fields);
  if (!read) {
    field_write_failed(program, field,
                       l_text("write read back failed field")
                           .arg(element_text(main_window(program), key::kStatusBar)));
    return;
  }
  if (!show(program, *read) || read->value == written) return;
  const auto as_shown = [parameter](std::uint16_t raw) {
    const auto text = parameter_text(parameter, raw);
    return (text ? qtext(*text) : QString("?")) + " (" + QString::number(raw) + ")";
  };
  const BarFailure failure = read_back_differs(label, as_shown(written), as_shown(read->value));
  console_error(failure.toolTip.toStdString());
  show_failure(program, failure);
}

void read_coefficient(Program& program, const Event& event, const Coefficient& c) {
  const auto read = read_parameter(program, event, c.parameter, {c.field});
  if (read) show_coefficient(program, c, *read);
}

void write_coefficient(Program& program, const Event& event, const Coefficient& c) {
  auto meter = guarded_meter(program, event, GuardReport::ShowDisconnect);
  if (!meter) return;
  const QString typed = event.value(c.field).toString();
  console_line(typed.toStdString());
  const auto scaled = scale_coefficient(typed.toStdString());
  if (!scaled) {
    // The window words the refusal itself: "Ошибка: не число: 'abc'".
    report_write_failure(c, Failure{"не число: " + quoted(typed.toStdString())});
    return write_refused(program, c.field, coefficient_not_a_number(c.name, typed));
  }
  console_line(std::to_string(scaled.value()));
  // Checked before anything is sent, so a refused value costs no write enable.
  if (!coefficient_in_range(scaled.value())) {
    console_line("error number");
    return write_refused(program, c.field, coefficient_out_of_range(c.name, typed));
  }
  const auto value = static_cast<std::uint16_t>(scaled.value());
  const auto written = meter->writeParameter(c.parameter, value);
  if (!written) {
    report_write_failure(c, written.failure());
    return write_failed(program, *meter, c.field, written.failure());
  }
  confirm_write(program, c.written);
  read_back(
      program, *meter, c.parameter, value, c.field, {c.field}, c.label,
      [&c](Program& p, const ParameterReading& read) { return show_coefficient(p, c, read); });
}

}  // namespace

void on_read_kq(Program& program, const Event& event) { read_coefficient(program, event, kKq); }
void on_write_kq(Program& program, const Event& event) { write_coefficient(program, event, kKq); }
void on_read_kf(Program& program, const Event& event) { read_coefficient(program, event, kKf); }
void on_write_kf(Program& program, const Event& event) { write_coefficient(program, event, kKf); }

void on_read_dn(Program& program, const Event& event) {
  const auto read = read_parameter(program, event, Parameter::Dn, {key::kDnBox});
  if (read) show_dn(program, *read);
}

void on_write_dn(Program& program, const Event& event) {
  auto meter = guarded_meter(program, event, GuardReport::ShowDisconnect);
  if (!meter) return;
  // Looked up before anything is sent: a text outside the table must not
  // leave the meter with a write enable and no parameter write.
  const std::string typed = event.value(key::kDnBox).toString().toStdString();
  const auto index = dn_index(typed);
  if (!index) {
    console_error("DN " + quoted(typed) + " нет в таблице");
    return write_refused(program, key::kDnBox, dn_not_in_table(qtext(typed)));
  }
  const auto value = static_cast<std::uint16_t>(*index);
  const auto written = meter->writeParameter(Parameter::Dn, value);
  if (!written) {
    console_error(window_failure_text(written.failure()));
    return write_failed(program, *meter, key::kDnBox, written.failure());
  }
  confirm_write(program, "Write DN");
  read_back(program, *meter, Parameter::Dn, value, key::kDnBox, {key::kDnBox}, "DN Type", show_dn);
}

void on_read_field_type(Program& program, const Event& event) {
  const auto read = read_parameter(program, event, Parameter::FieldType, kFieldTypeFields);
  if (read) show_field_type(program, *read);
}

void on_write_field_type(Program& program, const Event& event) {
  auto meter = guarded_meter(program, event, GuardReport::ShowDisconnect);
  if (!meter) return;
  // The position of the box's text among the field types, looked up before
  // any request: a typed text that is no field type's name, or an empty box,
  // has none, and then nothing is sent.
  const std::string typed = event.value(key::kFieldTypeBox).toString().toStdString();
  const auto position = field_type_index(typed);
  if (!position) {
    console_error("тип поля не выбран из списка");
    return write_refused(program, key::kFieldTypeBox, field_type_not_in_list(qtext(typed)));
  }
  const FieldTypeRow& row = field_type[static_cast<std::size_t>(*position)];
  const auto value = static_cast<std::uint16_t>(*position);
  const auto written = meter->writeParameter(Parameter::FieldType, value);
  if (!written) {
    console_error(window_failure_text(written.failure()));
    return write_failed(program, *meter, key::kFieldTypeBox, written.failure());
  }
  request_succeeded(program);
  console_items({"Write Field Type:", row.name, row.frequency});
  QWidget* window = main_window(program);
  set_element_text(window, key::kFieldTypeFrequency, qtext(row.frequency));
  set_element_text(window, key::kStatusBar, "Write field_type");
  read_back(program, *meter, Parameter::FieldType, value, key::kFieldTypeBox, kFieldTypeFields,
            "Field Type", show_field_type);
}

void on_read_all(Program& program, const Event&) {
  if (!guard_passes(program, GuardReport::ShowDisconnect)) return;
  console_line("Read All");
  // Follow-ups: an exit path drops those that have not run yet, so that the
  // program does not wait out a timeout for each of them.
  for (const char* name : kReadAllEvents) program.queue().postFollowUp(main_window(program), name);
}

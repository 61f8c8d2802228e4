#include "app/handlers/parameter_handlers.h"

#include <array>
#include <string>

#include "app/console_error.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/field_freshness.h"
#include "app/handlers/failure_report.h"
#include "app/handlers/handler_guard.h"
#include "device/encodings.h"
#include "link/console.h"
#include "link/quoted.h"

namespace {

namespace key = element_key;

// The events Read All posts, in the order they are handled.
constexpr std::array<const char*, 7> kReadAllEvents = {
    key::kReadFlowButton, key::kReadVelocityButton, key::kReadVolumeButton,   key::kReadDnButton,
    key::kReadKqButton,   key::kReadKfButton,       key::kReadFieldTypeButton};

struct Coefficient {
  const char* name;  // as status bar 1 names it
  const char* field;
  Parameter parameter;
  const char* written;  // console line and status bar text of a confirmed write
  // Kq reports every failure as "error number"; Kf only the range test and
  // the rest as "Ошибка: <text>".
  bool everyFailureIsErrorNumber;
};

constexpr Coefficient kKq{"Kq", key::kKqField, Parameter::Kq, "Write Kq", true};
constexpr Coefficient kKf{"Kf", key::kKfField, Parameter::Kf, "Write Kf", false};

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

void confirm_write(Program& program, const char* text) {
  request_succeeded(program);
  console_line(text);
  set_element_text(main_window(program), key::kStatusBar, text);
}

void read_coefficient(Program& program, const Event& event, const Coefficient& c) {
  const auto read = read_parameter(program, event, c.parameter, {c.field});
  if (!read) return;
  console_line(raw_value_line({read->value}));
  set_element_text(main_window(program), c.field, qtext(coefficient_text(read->value)));
  fields_read(program, {c.field}, read->slave);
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
    return show_failure(program, coefficient_not_a_number(c.name, typed));
  }
  console_line(std::to_string(scaled.value()));
  // Checked before anything is sent, so a refused value costs no write enable.
  if (!coefficient_in_range(scaled.value())) {
    console_line("error number");
    return show_failure(program, coefficient_out_of_range(c.name, typed));
  }
  const auto written =
      meter->writeParameter(c.parameter, static_cast<std::uint16_t>(scaled.value()));
  if (!written) {
    report_write_failure(c, written.failure());
    show_request_failure(program, *meter, written.failure());
    return;
  }
  confirm_write(program, c.written);
}

}  // namespace

void on_read_kq(Program& program, const Event& event) { read_coefficient(program, event, kKq); }
void on_write_kq(Program& program, const Event& event) { write_coefficient(program, event, kKq); }
void on_read_kf(Program& program, const Event& event) { read_coefficient(program, event, kKf); }
void on_write_kf(Program& program, const Event& event) { write_coefficient(program, event, kKf); }

void on_read_dn(Program& program, const Event& event) {
  const auto read = read_parameter(program, event, Parameter::Dn, {key::kDnBox});
  if (!read) return;
  console_line(raw_value_line({read->value}));
  const auto text = dn_text(read->value);
  if (!text) {
    console_error("DN с номером " + std::to_string(read->value) + " нет в таблице");
    // The box keeps its text, which is not the meter's value.
    return value_not_in_table(
        program, register_value_not_in_table("DN Type", reg::kDn, read->value), {key::kDnBox});
  }
  set_element_text(main_window(program), key::kDnBox, qtext(*text));
  fields_read(program, {key::kDnBox}, read->slave);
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
    return show_failure(program, dn_not_in_table(qtext(typed)));
  }
  const auto written = meter->writeParameter(Parameter::Dn, static_cast<std::uint16_t>(*index));
  if (!written) {
    console_error(window_failure_text(written.failure()));
    show_request_failure(program, *meter, written.failure());
    return;
  }
  confirm_write(program, "Write DN");
}

void on_read_field_type(Program& program, const Event& event) {
  const auto read = read_parameter(program, event, Parameter::FieldType,
                                   {key::kFieldTypeBox, key::kFieldTypeFrequency});
  if (!read) return;
  // A value past the table writes no console line; the box keeps its text,
  // which is not the meter's value.
  const auto row = field_type_row(read->value);
  if (!row)
    return value_not_in_table(
        program, register_value_not_in_table("Field Type", reg::kFieldType, read->value),
        {key::kFieldTypeBox, key::kFieldTypeFrequency});
  console_line(raw_value_line({read->value}));
  QWidget* window = main_window(program);
  set_element_text(window, key::kFieldTypeBox, qtext(row->name));
  set_element_text(window, key::kFieldTypeFrequency, qtext(row->frequency));
  fields_read(program, {key::kFieldTypeBox, key::kFieldTypeFrequency}, read->slave);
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
    return show_failure(program, field_type_not_in_list(qtext(typed)));
  }
  const FieldTypeRow& row = field_type[static_cast<std::size_t>(*position)];
  const auto written =
      meter->writeParameter(Parameter::FieldType, static_cast<std::uint16_t>(*position));
  if (!written) {
    console_error(window_failure_text(written.failure()));
    show_request_failure(program, *meter, written.failure());
    return;
  }
  request_succeeded(program);
  console_items({"Write Field Type:", row.name, row.frequency});
  QWidget* window = main_window(program);
  set_element_text(window, key::kFieldTypeFrequency, qtext(row.frequency));
  set_element_text(window, key::kStatusBar, "Write field_type");
}

void on_read_all(Program& program, const Event&) {
  if (!guard_passes(program, GuardReport::ShowDisconnect)) return;
  console_line("Read All");
  // Follow-ups: an exit path drops those that have not run yet, so that the
  // program does not wait out a timeout for each of them.
  for (const char* name : kReadAllEvents) program.queue().postFollowUp(main_window(program), name);
}

/*
 * Reads the identification and the three measurements from the meter and shows them in the main
 * window and on the console. Each handler first asks guarded_meter for a meter and leaves without
 * a request when there is none. The measurement handlers hand their result to show_measurement,
 * which deals with success and failure alike. The identification takes two requests in turn, so
 * its first fields can be filled although the second request fails.
 */
#include "app/handlers/read_handlers.h"

#include "app/console_error.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/field_freshness.h"
#include "app/handlers/failure_report.h"
#include "app/handlers/handler_guard.h"
#include "device/encodings.h"
#include "device/measurement_rows.h"
#include "link/console.h"
#include "link/modbus_logger.h"

namespace {

using element_key::kNameText;
using element_key::kSerialText;
using element_key::kVersionText;

// The identification read reports to the Modbus layer's logger, not as an
// "Ошибка: " line; a failed request shows on status bar 1 too.
void log_identification_failure(const Failure& failure) {
  ModbusLogger::get().info(window_failure_text(failure));
}

// The caller lists just the fields still unread at that point. The text that show_request_failure
// returns is passed on as the reason for those fields.
void identification_request_failed(Program& program, const Meter& meter, const Failure& failure,
                                   std::initializer_list<const char*> fields) {
  log_identification_failure(failure);
  fields_read_failed(program, fields, show_request_failure(program, meter, failure));
}

// One measurement: the number line, then the field with its fixed number of
// decimals; or the line "Ошибка: <text>", and the field keeps its contents.
template <typename Number>
void show_measurement(Program& program, const Meter& meter, const Result<Number>& value,
                      const char* field, Measurement measurement) {
  if (!value) {
    console_error(window_failure_text(value.failure()));
    fields_read_failed(program, {field}, show_request_failure(program, meter, value.failure()));
    return;
  }
  request_succeeded(program);
  console_line(number_line(value.value()));
  // The console line above gets the value through number_line, while the field gets the decimals
  // of its measurement's column: with windowDecimals at 2, a value of 1.5 would show as 1.50.
  set_element_text(
      main_window(program), field,
      qtext(fixed_point(value.value(), measurement_column(measurement).windowDecimals)));
  fields_read(program, {field}, meter.slave());
}

}  // namespace

void on_read_version(Program& program, const Event& event) {
  auto meter = guarded_meter(program, event, GuardReport::ShowDisconnect);
  if (!meter) return;
  QWidget* window = main_window(program);

  const auto version = meter->readVersionNumber();
  // All three fields are marked here: name and version both come from this one number, and the
  // serial number is not requested after a failure.
  if (!version)
    return identification_request_failed(program, *meter, version.failure(),
                                         {kNameText, kVersionText, kSerialText});
  console_line(raw_value_line({version.value()}));
  // The request can succeed and its number still not split into a version text. Then no field text
  // has been changed yet, and the serial number is not requested.
  const auto versionText = safe_split_two_byte_int(version.value());
  if (!versionText) {
    log_identification_failure(versionText.failure());
    return fields_read_failed(program, {kNameText, kVersionText, kSerialText},
                              qtext(versionText.failure().text));
  }
  console_line(versionText.value());
  set_element_text(window, kNameText, qtext(software_name(version.value())));
  set_element_text(window, kVersionText, qtext(versionText.value()));
  // Marked as read before the second request, so that a failed serial number does not take the
  // name and version with it.
  fields_read(program, {kNameText, kVersionText}, meter->slave());

  const auto serial = meter->readSerialNumber();
  if (!serial)
    return identification_request_failed(program, *meter, serial.failure(), {kSerialText});
  // Reported only after both requests have been answered; a version without a serial number does
  // not count as success.
  request_succeeded(program);
  console_line(raw_value_line({serial.value()}));
  set_element_text(window, kSerialText, QString::number(serial.value()));
  fields_read(program, {kSerialText}, meter->slave());
}

void on_read_flow(Program& program, const Event& event) {
  auto meter = guarded_meter(program, event, GuardReport::ConsoleOnly);
  if (!meter) return;
  // The request goes out while the arguments are evaluated, so show_measurement receives a
  // finished result or failure.
  show_measurement(program, *meter, meter->readFlow(), element_key::kFlowField, Measurement::Flow);
}

void on_read_velocity(Program& program, const Event& event) {
  auto meter = guarded_meter(program, event, GuardReport::ConsoleOnly);
  if (!meter) return;
  show_measurement(program, *meter, meter->readVelocity(), element_key::kVelocityField,
                   Measurement::Velocity);
}

void on_read_volume(Program& program, const Event& event) {
  auto meter = guarded_meter(program, event, GuardReport::ConsoleOnly);
  if (!meter) return;
  show_measurement(program, *meter, meter->readVolume(), element_key::kVolumeField,
                   Measurement::Volume);
}

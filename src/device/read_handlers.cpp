/*
 * Reads identification and measurements from the meter when an event asks for them, and shows each
 * result as a console line and in an element of the main window. A handler first asks for guarded
 * requests and stops when it gets none. A failed read ends the handler at that point, so elements
 * it has not reached keep their earlier text.
 */
#include "device/read_handlers.h"

#include "app/console.h"
#include "app/elements.h"
#include "device/encodings.h"
#include "device/handler_guard.h"
#include "device/register_map.h"
#include "link/modbus_logger.h"

namespace {

// The identification read reports to the Modbus layer's logger, not as an
// "Ошибка: " line.
void log_identification_failure(Program& program, const Failure& failure) {
  // The program's own logger is used when one is set, the Modbus layer's shared one otherwise.
  ModbusLogger* logger = program.state().logger;
  (logger ? *logger : ModbusLogger::get()).info(failure.text);
}

// One single-precision measurement: the number line, then the field with its
// fixed number of decimals.
struct FloatMeasurement {
  int address;
  const char* field;
  int decimals;
};

void read_float_measurement(Program& program, const Event& event, const FloatMeasurement& m) {
  auto meter = guarded_requests(program, event, GuardReport::ConsoleOnly);
  if (!meter) return;
  const auto words = meter->read(m.address, 2);
  if (!words) return console_error(words.failure().text);
  const double value = registers_to_float(words.value()[0], words.value()[1]);
  console_line(number_line(value));
  // The console line is made from the whole value; only the window's text is cut to the fixed
  // decimals.
  set_element_text(main_window(program), m.field, qtext(fixed_point(value, m.decimals)));
}

}  // namespace

void on_read_version(Program& program, const Event& event) {
  auto meter = guarded_requests(program, event, GuardReport::ShowDisconnect);
  if (!meter) return;
  QWidget* window = main_window(program);

  const auto version = meter->read(reg::kSwVersion, 1);
  if (!version) return log_identification_failure(program, version.failure());
  console_line(raw_value_line(version.value()));
  // The raw number is already on the console when this decoding fails, but no window text has
  // changed yet.
  const auto versionText = safe_split_two_byte_int(version.value()[0]);
  if (!versionText) return log_identification_failure(program, versionText.failure());
  console_line(versionText.value());
  set_element_text(window, "-NAMETEXT-", qtext(software_name(version.value()[0])));
  set_element_text(window, "-VERTEXT-", qtext(versionText.value()));

  // A second request: if it fails, the name and version above stay shown beside the earlier serial
  // number.
  const auto serial = meter->read(reg::kSerialNumber, 1);
  if (!serial) return log_identification_failure(program, serial.failure());
  console_line(raw_value_line(serial.value()));
  set_element_text(window, "-SERTEXT-", QString::number(serial.value()[0]));
}

void on_read_flow(Program& program, const Event& event) {
  read_float_measurement(program, event, {reg::kFlowRate, "-FLOW-", 6});
}

void on_read_velocity(Program& program, const Event& event) {
  read_float_measurement(program, event, {reg::kFlowVelocity, "-VELOCITY-", 4});
}

void on_read_volume(Program& program, const Event& event) {
  auto meter = guarded_requests(program, event, GuardReport::ConsoleOnly);
  if (!meter) return;
  const auto integer = meter->read(reg::kVolumeInteger, 2);
  if (!integer) return console_error(integer.failure().text);
  // Both parts are read before anything is shown, so a failed fraction never leaves a bare integer
  // part in the window.
  const auto fraction = meter->read(reg::kVolumeFraction, 2);
  if (!fraction) return console_error(fraction.failure().text);
  // Each part becomes a double before the sum: as a float, 16777216 + 0.5 would lose the half.
  const double volume =
      static_cast<double>(registers_to_int32(integer.value()[0], integer.value()[1])) +
      static_cast<double>(registers_to_float(fraction.value()[0], fraction.value()[1]));
  console_line(number_line(volume));
  set_element_text(main_window(program), "-VOLUME-", qtext(fixed_point(volume, 2)));
}

/*
 * Carries the common path of a device request: check the port, build a Meter for the event's
 * address, read one parameter, then record the value or report the failure. Both read functions
 * have already done the reporting when they return nothing, so a caller can simply leave.
 */
#include "app/handlers/handler_guard.h"

#include "app/console_error.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/failure_report.h"
#include "app/handlers/report_handlers.h"
#include "app/main_window.h"
#include "device/request_rules.h"
#include "link/console.h"

QWidget* main_window(Program& program) { return program.mainwindow(); }

// The console line is written whenever the guard fails; `report` decides only about status bar 2.
bool guard_passes(Program& program, GuardReport report) {
  if (connection_guard(&program.state().link.port())) return true;
  console_line("no connection");
  if (report == GuardReport::ShowDisconnect)
    set_element_text(main_window(program), element_key::kStatusBar2, l_text("disconnect"));
  return false;
}

// An empty result has two causes: with the guard failed nothing was sent and `fields` are left
// alone, while a failed request marks them.
std::optional<ParameterReading> read_parameter(Program& program, const Event& event,
                                               Parameter parameter,
                                               std::initializer_list<const char*> fields) {
  auto meter = guarded_meter(program, event, GuardReport::ShowDisconnect);
  if (!meter) return std::nullopt;
  return read_parameter_from(program, *meter, parameter, fields);
}

std::optional<ParameterReading> read_parameter_from(Program& program, Meter& meter,
                                                    Parameter parameter,
                                                    std::initializer_list<const char*> fields) {
  const auto value = meter.readParameter(parameter);
  if (!value) {
    console_error(window_failure_text(value.failure()));
    // The inner call runs first, so status bar 1 is already set when its short text is passed on
    // to the fields.
    fields_read_failed(program, fields, show_request_failure(program, meter, value.failure()));
    return std::nullopt;
  }
  request_succeeded(program);
  // Noted together with the slave address, since the address box may name another meter by the
  // next read.
  note_parameter_read(program.state(), meter.slave(), parameter, value.value());
  return ParameterReading{value.value(), meter.slave()};
}

QString show_request_failure(Program& program, const Meter& meter, const Failure& failure) {
  // The flag is only ever raised here; a later success in this file does not lower it.
  if (failure.timedOut()) program.state().requestTimedOut = true;
  // The baud rate comes from the port's own settings, not from the window's box, which may have
  // been changed since connecting.
  const BarFailure shown =
      request_failure(failure, meter.slave(), program.state().link.port().settings().baudRate);
  show_failure(program, shown);
  return shown.text;
}

std::optional<Meter> guarded_meter(Program& program, const Event& event, GuardReport report) {
  if (!guard_passes(program, report)) return std::nullopt;
  ProgramState& state = program.state();
  // The address box's value at this pass, not the stored setting: events
  // that Read All posts each take the box as it is when they are handled.
  const int slave = event.value(element_key::kAddressBox).toInt();
  // The write permission is taken from the settings at each call, so a new Meter follows a changed
  // setting.
  return Meter(state.link.master(), slave, state.settings.writeenable);
}

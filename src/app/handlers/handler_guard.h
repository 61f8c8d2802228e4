#pragma once
// The start every device handler shares: the connection guard with its
// report, and the requests to the slave that the event's address box shows.

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "app/program.h"
#include "app/qt_text.h"
#include "device/meter.h"

// What a failed guard does besides the "no connection" line. The measurement
// reads leave status bar 2 alone; every other device handler shows the
// disconnect text there.
enum class GuardReport { ConsoleOnly, ShowDisconnect };

// The meter that the event's address box names, or none when the port is not
// open (the guard's report is then written).
std::optional<Meter> guarded_meter(Program& program, const Event& event, GuardReport report);

// The start of a parameter read: the guard (which shows the disconnect text
// when it fails), the request, and the line "Ошибка: <text>" for a failed
// one, also shown on status bar 1, which makes `fields` stale. The value when
// it came, with the slave it came from; the caller writes its raw-value line
// and marks its fields read.
struct ParameterReading {
  std::uint16_t value;
  int slave;
};
std::optional<ParameterReading> read_parameter(Program& program, const Event& event,
                                               Parameter parameter,
                                               std::initializer_list<const char*> fields);

// The same request without the guard, for a handler that holds the meter
// already (the read-back after a write).
std::optional<ParameterReading> read_parameter_from(Program& program, Meter& meter,
                                                    Parameter parameter,
                                                    std::initializer_list<const char*> fields);

// A request to the meter failed: status bar 1 shows it (the console line is
// the caller's). Returns the bar's short text.
QString show_request_failure(Program& program, const Meter& meter, const Failure& failure);

// The guard alone, for Read All which sends nothing itself.
bool guard_passes(Program& program, GuardReport report);

// The main window, where every device handler shows its results.
QWidget* main_window(Program& program);

#pragma once
// Status bar 1 after a failure. Started from the desktop the console goes
// nowhere, so a failed request, a refused typed value or a failed connection
// is shown on status bar 1 as well: a short text in the window's language,
// the whole text in its tooltip. The next successful request puts back what
// the bar showed before the failure. The console lines are not changed here.

#include <QString>

#include <string>

#include "app/program.h"
#include "result.h"

// The text that the console's "Ошибка: " line and the status bar's tooltip
// give for a failed request: the library's own, except for the failures that
// the window words itself.
std::string window_failure_text(const Failure& failure);

// A failure as status bar 1 shows it.
struct BarFailure {
  QString text;     // short enough for the bar
  QString toolTip;  // the whole text
};

// Shows the failure on status bar 1 and keeps what the bar showed before it
// (the text before the first of several failures in a row).
void show_failure(Program& program, const BarFailure& failure);

// A request succeeded: if status bar 1 still shows a failure, the text it
// showed before comes back. A bar that was given a new text since (a write's
// confirmation, "Modbus connected") keeps it.
void request_succeeded(Program& program);

// A failed request to `slave` on a line at `baudRate`.
BarFailure request_failure(const Failure& failure, int slave, int baudRate);

// A typed coefficient ("Kq", "Kf") that is no number, or one out of range.
BarFailure coefficient_not_a_number(const char* name, const QString& typed);
BarFailure coefficient_out_of_range(const char* name, const QString& typed);
// A DN text or a field type that is not in its table.
BarFailure dn_not_in_table(const QString& typed);
BarFailure field_type_not_in_list(const QString& typed);
// A register value read from the meter that the parameter's table does not
// hold (`name` the language key of the parameter's row label).
BarFailure register_value_not_in_table(const char* name, int address, int value);

// A write that the meter acknowledged but whose read-back gives another
// value (`name` the language key of the parameter's row label; `written` and
// `held` as the window shows them).
BarFailure read_back_differs(const char* name, const QString& written, const QString& held);

// A connection attempt that was refused or failed, worded by the reason the
// library gave; the baud rate and port are the texts the window delivered.
BarFailure connection_failure(const Failure& failure, const std::string& baudRate,
                              const std::string& port);

#pragma once
// The log view window as the program opens and clears it.

#include "app/program.h"

// Opens, places and records the log view window when logviewmode is on.
void logview(Program& program);

// "Clear" from any window: empties the output area of the log view window
// that sent it, while logviewmode is on. The main window has no output area.
void on_clear(Program& program, const Event& event);

// The log view's save button: the lines the window holds go, as they
// appeared on standard output (UTF-8, one a line), to a file the operator
// chooses. A file that cannot be written is a failure on the console and on
// status bar 1; nothing is half written.
void on_log_save(Program& program, const Event& event);

#pragma once
// The log view window beside the main window, showing the console log.

#include "app/program.h"

// Opens, places and records the log view window when logviewmode is on.
void logview(Program& program);
// "Clear" from any window: empties the log view's area while logviewmode is on.
void on_clear(Program& program, const Event& event);

#pragma once
// The menu entries that open a modal window. The dialogs return what the
// operator confirmed; these handlers apply it, so the program's state has
// one writer.

#include "app/program.h"

// Help > About...: the About box.
void on_about(Program& program, const Event& event);
// File > Properties: a confirmed switch is set and stored at once; then the
// log view window opens if the switch is on and none is open, and the main
// window is refreshed.
void on_properties(Program& program, const Event& event);
// Settings > Settings: a confirmed dialog sets the response timeout (for the
// next connection) and puts the line framing back to its defaults.
void on_settings(Program& program, const Event& event);

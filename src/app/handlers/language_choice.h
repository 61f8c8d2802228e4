#pragma once
// The language menu: the operator's choice is stored and takes effect at the
// next start; the windows of this run keep their language.

#include "app/program.h"

// Stores the chosen language under -language-, ticks it in the menu and says
// on status bar 1 that it applies from the next start.
void on_language(Program& program, const Event& event);

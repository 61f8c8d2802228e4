#pragma once
// The search for a meter: its menu entry opens the search (only while not
// connected, since the search opens the port itself) and puts the meter
// chosen into the main window's port, rate and address boxes.

#include "app/program.h"

void on_find_meter(Program& program, const Event& event);

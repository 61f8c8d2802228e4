#pragma once
// The search for a meter: its menu entry opens the Find the meter dialog
// (only while not connected, since the search opens the port itself), drives
// the library's bus scan for it on a port of its own, turns what each probe
// gave into the dialog's rows (meters, late answers, wrong answers, in the
// window's words) and puts the meter chosen into the main window's port, rate
// and address boxes.

#include "app/program.h"

void on_find_meter(Program& program, const Event& event);

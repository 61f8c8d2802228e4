#pragma once
// The live trend: its menu entry, Start, Stop, the timer's sample event and
// Export CSV. The trend runs only while connected: a Disconnect, a lost
// connection, the window's close and the program's exit stop its timer.

#include "app/program.h"

// Menu entry: opens the trend window beside the main window (only while
// connected), or brings the open one to the front.
void on_trend(Program& program, const Event& event);
void on_trend_start(Program& program, const Event& event);
void on_trend_stop(Program& program, const Event& event);
// One sample: flow, velocity and volume from the slave the address box
// shows; a failed read is a gap.
void on_trend_sample(Program& program, const Event& event);
void on_trend_export(Program& program, const Event& event);

// Stops the trend's timer when the port is not open (after every pass).
void stop_trend_unless_connected(Program& program);

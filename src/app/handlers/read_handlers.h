/*
 * Declares the four handlers that query the meter and put its answers into window fields.
 */
#pragma once
// The identification and measurement reads.

#include "app/program.h"

void on_read_version(Program& program, const Event& event);
void on_read_flow(Program& program, const Event& event);
void on_read_velocity(Program& program, const Event& event);
void on_read_volume(Program& program, const Event& event);

/*
 * Each handler takes the program, which gives it the state shared between events, and the event
 * that set it off; it returns nothing, so callers get no outcome back.
 */
#pragma once
// The parameter reads and writes, and Read All.

#include "app/program.h"

void on_read_kq(Program& program, const Event& event);
void on_write_kq(Program& program, const Event& event);
void on_read_kf(Program& program, const Event& event);
void on_write_kf(Program& program, const Event& event);
void on_read_dn(Program& program, const Event& event);
void on_write_dn(Program& program, const Event& event);
void on_read_field_type(Program& program, const Event& event);
void on_write_field_type(Program& program, const Event& event);
void on_read_all(Program& program, const Event& event);

#pragma once
// The parameter files, in the command line's snapshot form: Save reads the
// identification and the four parameters now and writes them to a file;
// Compare reads the parameters now and lists them beside a file's, writing
// nothing; Restore writes the file's parameters that differ, each with the
// write enable and a read-back. All three only while connected, to the slave
// the address box shows.

#include "app/program.h"

void on_save_parameters(Program& program, const Event& event);
void on_compare_parameters(Program& program, const Event& event);
void on_restore_parameters(Program& program, const Event& event);

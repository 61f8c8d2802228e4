#pragma once
// Which of the main window's fields show a register's value, and in what
// words: one place for the Read buttons of the parameters, the read-back
// after a write, and every value that Save, Compare and Restore read.

#include <QDateTime>
#include <cstdint>
#include <vector>

#include "app/program.h"

struct MeterReading;

// The fields that show the register at `address` (none for a register no
// field shows).
std::vector<const char*> register_fields(int address);

// Puts `value`, read from `slave` at `at`, into the register's fields and
// marks them read then. False, with nothing changed, for a value that the
// fields cannot show (a DN or field type past its table, a version number
// without a version text) or a register that no field shows.
bool show_register_value(Program& program, int address, std::uint16_t value, int slave,
                         const QDateTime& at);

// Every value in `readings`, oldest first, so that the fields end with the
// latest. A value the fields cannot show makes them stale, as a read of it
// from its own button does.
void show_meter_readings(Program& program, const std::vector<MeterReading>& readings);

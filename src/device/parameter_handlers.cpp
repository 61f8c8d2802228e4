/*
 * Handlers for the parameter events, each with an empty body, so calling one sends no request and
 * changes nothing in the program.
 */
#include "device/parameter_handlers.h"

void on_read_kq(Program&, const Event&) {}
void on_write_kq(Program&, const Event&) {}
void on_read_kf(Program&, const Event&) {}
void on_write_kf(Program&, const Event&) {}
void on_read_dn(Program&, const Event&) {}
void on_write_dn(Program&, const Event&) {}
void on_read_field_type(Program&, const Event&) {}
void on_write_field_type(Program&, const Event&) {}
void on_read_all(Program&, const Event&) {}

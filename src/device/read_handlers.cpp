#include "device/read_handlers.h"

void on_read_version(Program&, const Event&) {}
void on_read_flow(Program&, const Event&) {}
void on_read_velocity(Program&, const Event&) {}
void on_read_volume(Program&, const Event&) {}

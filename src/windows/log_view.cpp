#include "windows/log_view.h"

void logview(Program&) {}
void on_clear(Program&, const Event&) {}

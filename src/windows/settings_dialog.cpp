#include "windows/settings_dialog.h"

bool settings_window(Program&) { return false; }

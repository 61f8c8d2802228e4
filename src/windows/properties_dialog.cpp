#include "windows/properties_dialog.h"

bool properties_window(Program&) { return false; }

#include "windows/about_box.h"

void show_about_box(Program&) {}

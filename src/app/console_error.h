#pragma once
// The window's failure line on the console log.

#include <string_view>

// "Ошибка: <text>", the common failure line.
void console_error(std::string_view text);

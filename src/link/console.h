#pragma once
// The console log is the program's standard output: one message a line,
// flushed at once so that its order with the Modbus layer's own trace (which
// libmodbus prints to the same stream) is kept.

#include <initializer_list>
#include <string_view>

void console_line(std::string_view text);

// A message of several items joins them with single blanks.
void console_items(std::initializer_list<std::string_view> items);

#pragma once
// The console log is the program's standard output: one message a line,
// flushed at once so that its order with the Modbus layer's own trace (which
// libmodbus prints to the same stream) is kept.

#include <initializer_list>
#include <string_view>

void console_line(std::string_view text);

// Standard output written through at each line's end, whatever it is: a
// terminal, a pipe or a file. The C library would buffer a pipe or a file
// in blocks, so libmodbus's traffic trace, which it prints itself, would
// reach a file late (while a request waits for its answer) or be lost when
// the program is killed. Called before anything is written.
void console_line_buffered();

// A message of several items joins them with single blanks.
void console_items(std::initializer_list<std::string_view> items);

/*
 * Writes log messages to standard output, each with its newline in one fwrite() and then flushed;
 * console_items() joins its items and ends in console_line().
 */
#include "link/console.h"

#include <cstdio>
#include <string>

void console_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void console_line_buffered() { std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ); }

void console_items(std::initializer_list<std::string_view> items) {
  std::string line;
  bool first = true;
  for (auto item : items) {
    if (!first) line += ' ';
    line += item;
    first = false;
  }
  console_line(line);
}

#pragma once
// A text shown on one line of a message: a control character in it (a line
// end, a tab, a terminal escape sequence) is shown escaped ("\n", "\t",
// "\x1b") instead of breaking the line or acting on the terminal.

#include <string>
#include <string_view>

std::string one_line(std::string_view text);

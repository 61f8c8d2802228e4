#pragma once
// Whole numbers typed or stored as text, read one way wherever the tool
// takes them: the line settings and the window program's settings store.

#include <optional>
#include <string_view>

// The text without blanks (spaces, tabs, line ends, vertical tabs, form
// feeds) at either end.
std::string_view trim_blanks(std::string_view text);

// Optional blanks, an optional sign, decimal digits, optional blanks; none
// for anything else, an empty text included, or a number beyond long long.
std::optional<long long> whole_number(std::string_view text);

#pragma once
// A text quoted for a message, so that blanks and an empty text show:
// 'abc', ''.

#include <string>
#include <string_view>

inline std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

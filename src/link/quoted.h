#pragma once
// A text quoted for a message, so that blanks and an empty text show:
// 'abc', ''.

#include <string>
#include <string_view>

inline std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }
// For a std::string this overload is an exact match, so that std::quoted, which
// argument-dependent lookup finds wherever <iomanip> is included, is not taken
// instead.
inline std::string quoted(const std::string& text) { return quoted(std::string_view(text)); }

#pragma once
// A text quoted for a message, so that blanks and an empty text show:
// 'abc', ''.

#include <string>
#include <string_view>

inline std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }
// std::quoted, which argument-dependent lookup finds for a standard text
// wherever <iomanip> is included, is a template: these exact matches are
// taken before it.
inline std::string quoted(const std::string& text) { return quoted(std::string_view(text)); }
inline std::string quoted(std::string& text) { return quoted(std::string_view(text)); }
inline std::string quoted(const char* text) { return quoted(std::string_view(text)); }

/*
 * Reads decimal whole numbers from text, accepting only what std::from_chars consumes to the end
 * once blanks and one leading plus sign are gone.
 */
#include "link/whole_number.h"

#include <charconv>

std::string_view trim_blanks(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<long long> whole_number(std::string_view text) {
  text = trim_blanks(text);
  // std::from_chars takes a minus sign but no plus sign.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  long long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // "12a" stops short of the end and is refused; "+-5" kept its plus above, so from_chars fails on
  // it.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

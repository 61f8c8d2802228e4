// The typed coefficient: its grammar, its exact scaling to a register value,
// and the round trip from a register value to its text and back.
//
// The input is the typed text. Whatever the grammar accepts must scale to the
// exact decimal value times 10000, cut toward zero, worked out here a second
// way (on the digit string, with no binary arithmetic). The first two bytes
// are also read as a register value, whose text must read back as the same
// value.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>

#include "device/encodings.h"
#include "device/parameters.h"
#include "device/register_map.h"

namespace {

[[noreturn]] void fail(const std::string& what, std::string_view text) {
  std::fprintf(stderr, "fuzz_coefficient: %s; text '%.*s'\n", what.c_str(),
               static_cast<int>(text.size()), text.data());
  std::abort();
}

// Texts longer than this are not matched against the regular expression:
// libstdc++ matches recursively, one stack frame per character.
constexpr std::size_t kLongestMatchedText = 512;

// Blanks, sign, digits with a point (or a point and digits), exponent, blanks.
bool matches_grammar(std::string_view text) {
  static const std::regex grammar(
      R"([ \t\n\r\f\v]*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?[ \t\n\r\f\v]*)");
  return std::regex_match(text.begin(), text.end(), grammar);
}

bool is_blank(char c) { return std::string_view(" \t\n\r\f\v").find(c) != std::string_view::npos; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string without_leading_zeros(const std::string& digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? std::string() : digits.substr(first);
}

// The exact value of an accepted text times 10000, cut toward zero, with the
// same saturation as the product for results of more than 18 digits.
// `exact` tells whether only zeros were cut, `belowZero` whether the exact
// value is less than zero.
long long expected_scaled(std::string_view text, bool* exact, bool* belowZero) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  std::string_view number = text.substr(begin, end - begin);
  bool negative = false;
  if (!number.empty() && (number[0] == '-' || number[0] == '+')) {
    negative = number[0] == '-';
    number.remove_prefix(1);
  }
  const std::size_t e = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = number.substr(e + 1);
    bool exponentNegative = false;
    if (digits[0] == '-' || digits[0] == '+') {
      exponentNegative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    // Anything past 10^12 is as good as infinite for a result of 18 digits.
    for (char d : digits) exponent = std::min(exponent * 10 + (d - '0'), 1'000'000'000'000LL);
    if (exponentNegative) exponent = -exponent;
  }
  const std::size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);

  // value * 10000 = digits * 10^shift
  const std::string digits = without_leading_zeros(std::string(whole) + std::string(fraction));
  const long long shift = exponent - static_cast<long long>(fraction.size()) + 4;
  *belowZero = negative && !digits.empty();
  *exact = true;
  if (!digits.empty() && shift < 0) {
    const std::string cut = -shift < static_cast<long long>(digits.size())
                                ? digits.substr(digits.size() - static_cast<std::size_t>(-shift))
                                : digits;
    *exact = cut.find_first_not_of('0') == std::string::npos;
  }
  std::string integer;
  if (digits.empty()) {
    integer = "";
  } else if (shift >= 0) {
    if (static_cast<long long>(digits.size()) + shift > 18)
      return negative ? -999'999'999'999'999'999LL : 999'999'999'999'999'999LL;
    integer = digits + std::string(static_cast<std::size_t>(shift), '0');
  } else if (-shift < static_cast<long long>(digits.size())) {
    integer = digits.substr(0, digits.size() - static_cast<std::size_t>(-shift));
  }
  if (integer.size() > 18) return negative ? -999'999'999'999'999'999LL : 999'999'999'999'999'999LL;
  long long magnitude = 0;
  for (char d : integer) magnitude = magnitude * 10 + (d - '0');
  return negative ? -magnitude : magnitude;
}

// A register value's text reads back as the same register value, as a
// coefficient and through the parameter rules (which add the range).
void check_round_trip(std::uint16_t reg) {
  const std::string text = coefficient_text(reg);
  const auto scaled = scale_coefficient(text);
  if (!scaled || scaled.value() != reg)
    fail("register " + std::to_string(reg) + " did not read back", text);
  for (Parameter parameter : {Parameter::Kq, Parameter::Kf}) {
    const auto value = parameter_value(parameter, text);
    if (value.ok() != (reg <= kCoefficientMax))
      fail("register " + std::to_string(reg) + " refused or accepted against the range", text);
    if (value && value.value() != reg) fail("parameter value differs from the register", text);
    if (parameter_text(parameter, reg) != text) fail("parameter text differs", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto scaled = scale_coefficient(text);
  if (size <= kLongestMatchedText && scaled.ok() != matches_grammar(text))
    fail(scaled ? "accepted outside the grammar" : "refused within the grammar", text);

  bool exact = false;
  bool belowZero = false;
  if (scaled) {
    const long long expected = expected_scaled(text, &exact, &belowZero);
    if (scaled.value() != expected)
      fail("scaled to " + std::to_string(scaled.value()) + ", exactly " + std::to_string(expected),
           text);
    if (!std::all_of(text.begin(), text.end(), [](char c) {
          return is_digit(c) || is_blank(c) ||
                 std::string_view("+-.eE").find(c) != std::string_view::npos;
        }))
      fail("accepted a character outside the grammar", text);
  }

  // What the command line would write for the text: only a value whose exact
  // decimal is a whole number of steps within the range, and whose text, read
  // back from the meter and written again, is unchanged.
  const auto value = parameter_value(Parameter::Kq, text);
  if (value.ok() != (scaled && exact && !belowZero && coefficient_in_range(scaled.value())))
    fail("parameter rules disagree with the scaling, the step and the range", text);
  if (scaled && exact != coefficient_is_exact(text).value_or(false))
    fail("exactness disagrees with the digit string", text);
  if (value) check_round_trip(value.value());

  if (size >= 2) check_round_trip(static_cast<std::uint16_t>(data[0] << 8 | data[1]));
  return 0;
}

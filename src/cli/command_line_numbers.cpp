/*
 * Parses the numbers, ranges and lists typed on the command line, and words the refusal when a
 * text does not fit. whole_number_in is the base: number_ranges passes both ends of each
 * comma-separated part through it, while decimal_seconds counts in whole microseconds by itself.
 * Each refusal quotes the text or the part it is about. comma_list returns views into its
 * argument, so the caller's text has to outlive the result.
 */
#include "cli/command_line_numbers.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string>

#include "link/quoted.h"

namespace {

// True for an empty text too, so whole_number_in tests for that first; decimal_seconds relies on
// it to accept ".5" and "2.".
bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty parts are kept: "1,,2" gives "1", "" and "2", and an empty text gives one empty part, so a
// stray comma reaches the callers' checks.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

Result<long> whole_number_in(std::string_view text, long low, long high) {
  const Failure refused{quoted(text) + " is not a number from " + std::to_string(low) + " to " +
                        std::to_string(high)};
  if (text.empty() || !all_digits(text)) return refused;
  long number = 0;
  // A digit string too long for a long comes back as an error here, not as a wrapped number.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < low || number > high)
    return refused;
  return number;
}

Result<std::chrono::microseconds> decimal_seconds(std::string_view text,
                                                  std::chrono::microseconds low,
                                                  std::chrono::microseconds high) {
  using std::chrono::microseconds;
  constexpr int kDecimals = 6;
  const auto range = [&](microseconds value) {
    return std::to_string(static_cast<double>(value.count()) / 1e6);
  };
  const Failure refused{quoted(text) + " is not a number of seconds (a decimal such as 0.2)"};
  const auto point = text.find('.');
  // Without a point this is the whole text; a second point ends up in the fraction and fails the
  // digit check.
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return refused;
  if (!all_digits(whole) || !all_digits(fraction)) return refused;
  if (fraction.size() > kDecimals)
    return Failure{quoted(text) + " has more than six decimals (the microsecond)"};
  // Past 1e9 seconds nothing is meant but a typing slip; the cut keeps the
  // sum inside a 64-bit count.
  if (whole.size() > 9) return Failure{quoted(text) + " is too long a time"};
  long long micros = 0;
  for (char c : whole) micros = micros * 10 + (c - '0');
  micros *= 1'000'000;
  // Each decimal weighs a tenth of the one before: "0.25" adds 2 * 100000 and 5 * 10000, giving
  // 250000 microseconds without floating-point rounding.
  long long scale = 100'000;
  for (char c : fraction) {
    micros += (c - '0') * scale;
    scale /= 10;
  }
  const microseconds value(micros);
  if (value < low || value > high) {
    std::string lowText = range(low);
    std::string highText = range(high);
    // std::to_string writes six decimals, so "0.200000" becomes "0.2", and "10.000000" becomes
    // "10." and then "10".
    const auto tidy = [](std::string& number) {
      number.erase(number.find_last_not_of('0') + 1);
      if (number.back() == '.') number.pop_back();
    };
    tidy(lowText);
    tidy(highText);
    return Failure{quoted(text) + " is out of range: from " + lowText + " to " + highText +
                   " seconds"};
  }
  return value;
}

Result<std::vector<int>> number_ranges(std::string_view text, int low, int high) {
  std::set<int> numbers;
  const std::string accepted = "(numbers from " + std::to_string(low) + " to " +
                               std::to_string(high) + ", such as " + std::to_string(low) + "-" +
                               std::to_string(std::min(low + 9, high)) + " or 3,17)";
  for (const std::string_view part : split(text, ',')) {
    const auto dash = part.find('-');
    const std::string_view first = part.substr(0, dash);
    // A single number is a range onto itself; "1-2-3" leaves "2-3" here, which is refused as a
    // number.
    const std::string_view last = dash == std::string_view::npos ? first : part.substr(dash + 1);
    const auto from = whole_number_in(first, low, high);
    const auto to = whole_number_in(last, low, high);
    if (!from || !to) return Failure{quoted(text) + " is not a list of addresses " + accepted};
    if (from.value() > to.value()) return Failure{quoted(part) + " runs backwards " + accepted};
    // The set sorts and drops repeats: "3,1-3" gives 1, 2, 3.
    for (long n = from.value(); n <= to.value(); ++n) numbers.insert(static_cast<int>(n));
  }
  return std::vector<int>(numbers.begin(), numbers.end());
}

Result<std::vector<std::string_view>> comma_list(std::string_view text) {
  std::vector<std::string_view> items;
  for (const std::string_view item : split(text, ',')) {
    if (item.empty()) return Failure{quoted(text) + " has an empty item"};
    // Searched linearly instead of using a set, to keep the order typed.
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
  }
  return items;
}

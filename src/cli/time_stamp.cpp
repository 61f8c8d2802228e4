/*
 * Formats system clock times as UTC text, both precisions sharing one date and time part.
 */
#include "cli/time_stamp.h"

#include <ctime>

namespace {

std::string date_and_time(std::time_t seconds) {
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return text;
}

}  // namespace

std::string utc_seconds(std::chrono::system_clock::time_point time) {
  return date_and_time(
             std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time))) +
         "Z";
}

std::string utc_milliseconds(std::chrono::system_clock::time_point time) {
  // Rounding down, not toward zero, keeps the fraction within 0 to 999 before 1970 too: -1 ms
  // becomes second -1 plus 999 ms, "1969-12-31T23:59:59.999Z".
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(time);
  const auto seconds = std::chrono::floor<std::chrono::seconds>(ms);
  const long long millis = (ms - seconds).count();
  char fraction[24];
  std::snprintf(fraction, sizeof fraction, ".%03lld", millis);
  return date_and_time(std::chrono::system_clock::to_time_t(seconds)) + fraction + "Z";
}

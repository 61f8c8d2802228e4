/*
 * Formats system-clock times as text, in UTC with a closing "Z" or in local time with a numeric
 * offset. The public functions floor the time to a whole second, break it into calendar fields and
 * print those. The millisecond forms get the fraction and the whole second from one call of
 * millisecond_fraction(), so the two belong together.
 */
#include "device/time_stamp.h"

#include <cstdio>
#include <ctime>

namespace {

std::string date_and_time(const std::tm& fields) {
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields);
  return text;
}

std::string date_and_time(std::time_t seconds) {
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return date_and_time(utc);
}

// ".576": the milliseconds within the second.
std::string millisecond_fraction(std::chrono::system_clock::time_point time,
                                 std::chrono::system_clock::time_point* wholeSecond) {
  // Floored rather than truncated, which matters before 1970: 400 ms before the epoch becomes
  // second -1 with ".600", where truncation would give second 0 and a negative fraction.
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(time);
  const auto seconds = std::chrono::floor<std::chrono::seconds>(ms);
  *wholeSecond = seconds;
  char fraction[24];
  std::snprintf(fraction, sizeof fraction, ".%03lld",
                static_cast<long long>((ms - seconds).count()));
  return fraction;
}

// "+03:00": the offset from UTC of a local time.
std::string utc_offset(const std::tm& local) {
  // Seconds east of UTC. The sign is printed apart from the size, so -12600 becomes 210 minutes
  // and "-03:30", and -1800 still keeps its minus as "-00:30".
  const long offset = local.tm_gmtoff;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return zone;
}

}  // namespace

std::string utc_seconds(std::chrono::system_clock::time_point time) {
  return date_and_time(
             std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time))) +
         "Z";
}

std::string utc_milliseconds(std::chrono::system_clock::time_point time) {
  std::chrono::system_clock::time_point second;
  const std::string fraction = millisecond_fraction(time, &second);
  return date_and_time(std::chrono::system_clock::to_time_t(second)) + fraction + "Z";
}

std::string local_milliseconds(std::chrono::system_clock::time_point time) {
  std::chrono::system_clock::time_point second;
  const std::string fraction = millisecond_fraction(time, &second);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(second);
  std::tm local{};
  // Fills tm_gmtoff as well, with the offset in force at that moment, so a summer and a winter
  // time may end differently.
  localtime_r(&seconds, &local);
  return date_and_time(local) + fraction + utc_offset(local);
}

std::string local_seconds_readable(std::chrono::system_clock::time_point time) {
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text) + " " + utc_offset(local);
}

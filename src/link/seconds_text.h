#pragma once
// A duration in seconds for a message, without trailing zeros: "0.2", "1",
// "1.5", "0.107813".

#include <chrono>
#include <string>

inline std::string seconds_text(std::chrono::microseconds duration) {
  std::string text = std::to_string(duration.count() / 1000000);
  const long long fraction = duration.count() % 1000000;
  if (fraction == 0) return text;
  std::string digits = std::to_string(fraction);
  digits.insert(0, 6 - digits.size(), '0');
  while (digits.back() == '0') digits.pop_back();
  return text + "." + digits;
}

#pragma once
// UTC time stamps in ISO 8601: to the second for snapshots, to the
// millisecond for poll samples.

#include <chrono>
#include <string>

std::string utc_seconds(std::chrono::system_clock::time_point time);
std::string utc_milliseconds(std::chrono::system_clock::time_point time);

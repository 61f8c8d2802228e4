#pragma once
// Time stamps in ISO 8601: UTC to the second for snapshots, to the
// millisecond for poll samples; poll may use the local time with its offset
// from UTC instead ("2026-12-16T18:20:07.576+03:00"), which a spreadsheet
// shows as the technician's clock and which still names one instant.

#include <chrono>
#include <string>

std::string utc_seconds(std::chrono::system_clock::time_point time);
std::string utc_milliseconds(std::chrono::system_clock::time_point time);
std::string local_milliseconds(std::chrono::system_clock::time_point time);
// For people rather than programs: "2026-12-17 21:05:07 +03:00", the local
// time to the second with its offset from UTC.
std::string local_seconds_readable(std::chrono::system_clock::time_point time);

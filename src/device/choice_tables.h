#pragma once
// Choice tables shared by the main window and the meter access: the position
// of an entry (from 0) is the value the meter stores.

#include <array>
#include <string_view>

struct FieldTypeRow {
  std::string_view name;
  std::string_view frequency;
};

inline constexpr std::array<std::string_view, 31> dn_type = {
    "3",   "4",   "5",   "6",   "8",   "10",  "15",   "20",   "25",  "32",  "40",
    "50",  "65",  "80",  "100", "125", "150", "200",  "250",  "300", "350", "400",
    "450", "500", "600", "700", "800", "900", "1000", "1100", "1200"};

inline constexpr std::array<FieldTypeRow, 3> field_type = {{
    {"Type1", "3.125 Hz"},
    {"Type2", "2.500 Hz"},
    {"Type3", "2.083 Hz"},
}};

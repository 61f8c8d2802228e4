#pragma once
// Registers as raw numbers, for looking at a meter whose firmware has
// registers this tool does not know: how a run of holding registers reads
// as 16- or 32-bit integers, a float or hex, and how a typed register
// address or value is taken. Pure functions.
//
// A 32-bit value (u32, s32, float) spans two registers, the first word
// high, as the meter's own register map lays out its floats and counters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

enum class RawFormat { U16, S16, U32, S32, Float, Hex };

// Modbus allows at most this many registers in one read (function 3).
inline constexpr int kMostRawRegisters = 125;

std::optional<RawFormat> raw_format_named(std::string_view name);
const char* raw_format_name(RawFormat format);
// 1 for u16, s16 and hex; 2 for u32, s32 and float.
int raw_format_width(RawFormat format);

// "4112" or "0x1010": a whole number from 0 to 65535, decimal or hex.
Result<std::uint16_t> raw_register_number(std::string_view text);

// The value of `width` registers (first word high) as text: "4112",
// "-1", "12.5", "0x41C8".
std::string raw_value_text(RawFormat format, const std::uint16_t* words);

struct RawValue {
  int address;
  std::vector<std::uint16_t> words;
  std::string text;
};
// The registers read from `address`, grouped into values of the format.
std::vector<RawValue> raw_values(RawFormat format, int address,
                                 const std::vector<std::uint16_t>& words);

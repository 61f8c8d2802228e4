/*
 * Converts register numbers and raw register words between text and values. One table gives each
 * format its name and its width in registers; name lookup, width and the splitting of a block of
 * words all rest on it. A block is cut into groups of that width, and each group is turned into
 * text on its own.
 */
#include "cli/raw_registers.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/command_line_numbers.h"
#include "device/encodings.h"
#include "link/quoted.h"

namespace {

struct FormatRow {
  RawFormat format;
  const char* name;
  int width;
};

// The last column is the number of 16-bit registers one value takes. raw_values() steps by it, so
// it must not be 0.
constexpr std::array<FormatRow, 6> kFormats = {{
    {RawFormat::U16, "u16", 1},
    {RawFormat::S16, "s16", 1},
    {RawFormat::U32, "u32", 2},
    {RawFormat::S32, "s32", 2},
    {RawFormat::Float, "float", 2},
    {RawFormat::Hex, "hex", 1},
}};

const FormatRow& row_of(RawFormat format) {
  for (const FormatRow& row : kFormats)
    if (row.format == format) return row;
  // A format without a row is treated as the first one, u16.
  return kFormats.front();
}

}  // namespace

std::optional<RawFormat> raw_format_named(std::string_view name) {
  for (const FormatRow& row : kFormats)
    if (name == row.name) return row.format;
  return std::nullopt;
}

const char* raw_format_name(RawFormat format) { return row_of(format).name; }

int raw_format_width(RawFormat format) { return row_of(format).width; }

Result<std::uint16_t> raw_register_number(std::string_view text) {
  const Failure refused{quoted(text) +
                        " is not a number from 0 to 65535 (decimal, or hex as 0x1010)"};
  // Needs at least one digit after the prefix; a bare "0x" goes on to the decimal reading below.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const std::string_view digits = text.substr(2);
    // Four hex digits reach at most 0xFFFF, so the cast at the end loses nothing.
    if (digits.size() > 4) return refused;
    unsigned value = 0;
    for (const char c : digits) {
      const char* hex = "0123456789abcdef";
      const char* found = std::strchr(hex, c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
      // strchr() also finds the string's terminator, so a NUL character would count as digit 16
      // without its own test.
      if (c == '\0' || !found) return refused;
      // "1010" goes 1, 16, 257, 4112.
      value = value * 16 + static_cast<unsigned>(found - hex);
    }
    return static_cast<std::uint16_t>(value);
  }
  const auto value = whole_number_in(text, 0, 65535);
  if (!value) return refused;
  return static_cast<std::uint16_t>(value.value());
}

// `words` must hold as many registers as the format is wide: two for u32, s32 and float.
std::string raw_value_text(RawFormat format, const std::uint16_t* words) {
  switch (format) {
    case RawFormat::U16:
      return std::to_string(words[0]);
    case RawFormat::S16:
      // The same 16 bits read as signed: 0xFFFF gives -1.
      return std::to_string(static_cast<std::int16_t>(words[0]));
    // The meter's word order, as the window reads its values.
    case RawFormat::U32:
      // Joined as a signed number and then cast, which keeps the bits: -1 becomes 4294967295.
      return std::to_string(static_cast<std::uint32_t>(registers_to_int32(words[0], words[1])));
    case RawFormat::S32:
      return std::to_string(registers_to_int32(words[0], words[1]));
    case RawFormat::Float: {
      const float value = registers_to_float(words[0], words[1]);
      // Shortest text that reads back as the same float.
      char text[48];
      // Nine significant digits are enough for any float. 0.57 is done at six, while 16777216
      // needs eight, as six give 1.67772e+07.
      for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        // A NaN equals nothing, itself included, so the second test ends the loop for it.
        if (std::strtof(text, nullptr) == value || value != value) break;
      }
      return text;
    }
    case RawFormat::Hex: {
      char text[8];
      std::snprintf(text, sizeof text, "0x%04X", words[0]);
      return text;
    }
  }
  return {};
}

std::vector<RawValue> raw_values(RawFormat format, int address,
                                 const std::vector<std::uint16_t>& words) {
  const std::size_t width = static_cast<std::size_t>(raw_format_width(format));
  std::vector<RawValue> values;
  // Only whole groups are taken: five words at width 2 give values at address and address + 2, and
  // the fifth word is left out.
  for (std::size_t i = 0; i + width <= words.size(); i += width)
    values.push_back({address + static_cast<int>(i),
                      std::vector<std::uint16_t>(words.begin() + static_cast<long>(i),
                                                 words.begin() + static_cast<long>(i + width)),
                      raw_value_text(format, words.data() + i)});
  return values;
}

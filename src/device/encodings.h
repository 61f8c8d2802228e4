#pragma once
// How the meter's 16-bit register values become numbers and texts, and how a
// typed coefficient becomes a register value. Plain functions without any
// window or line access, so the handlers and the tests share one definition.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/choice_tables.h"
#include "result.h"

// Two registers as one 32-bit pattern, the first register holding bits 31..16,
// read as an IEEE 754 single-precision number.
float registers_to_float(std::uint16_t first, std::uint16_t second);

// The same 32-bit pattern read as a two's-complement integer.
std::int32_t registers_to_int32(std::uint16_t first, std::uint16_t second);

// Version number to its text: six zero-filled digits in three dot-joined pairs
// (10602 -> "01.06.02"). Values outside 0..65535 fail.
Result<std::string> safe_split_two_byte_int(long long value);

// PROGRAMM_IDENT_SW for version numbers above PROGRAMM_SW_MIN_NUM, else "".
std::string software_name(int version);

// Texts of non-finite values, shared by the console line and the fields. A NaN
// is "nan" whatever its sign bit.
inline constexpr std::string_view kNanText = "nan";
inline constexpr std::string_view kInfText = "inf";
inline constexpr std::string_view kNegativeInfText = "-inf";

// The shortest decimal text that reads back as the same double. Whole numbers
// have no point ("3"); exponent form ("1e+20") appears only where it is the
// shorter text.
std::string number_line(double value);

// Optional minus, whole digits without grouping, a point and exactly
// `decimals` digits, correctly rounded from the exact binary value. Never in
// exponent form. With 0 decimals there is no point.
std::string fixed_point(double value, int decimals);

// A coefficient register value divided by the coefficient scale, as a plain
// decimal without trailing zeros: 12345 -> "1.2345", 10000 -> "1", 0 -> "0".
std::string coefficient_text(std::uint16_t reg);

// Magnitude that a scaled coefficient is clamped to when it would need more
// than 18 digits; far outside the accepted range.
inline constexpr long long kScaledCoefficientSaturation = 999'999'999'999'999'999;

// A typed coefficient times the coefficient scale, cut toward zero. Accepts
// optional blanks, an optional sign, digits with an optional point (or a point
// and digits), an optional exponent and optional blanks. Anything else fails
// with "not a number: '<text>'". The range is not checked here.
Result<long long> scale_coefficient(std::string_view text);

// Whether a typed coefficient is exactly a whole number of coefficient steps
// (0.0001), so that scale_coefficient() cuts off nothing but zeros; none for
// a text that scale_coefficient() refuses.
std::optional<bool> coefficient_is_exact(std::string_view text);

// Whether a scaled coefficient may be written: 0..kCoefficientMax inclusive.
bool coefficient_in_range(long long scaled);

// The received register values in decimal, in register order: "[16712, 0]".
std::string raw_value_line(const std::vector<std::uint16_t>& values);

// Position of a DN text in dn_type by exact, whole-text comparison.
std::optional<int> dn_index(std::string_view text);

// The dn_type text at a register value; none past the table.
std::optional<std::string_view> dn_text(int index);

// The field_type row at a register value; none past the table.
std::optional<FieldTypeRow> field_type_row(int index);

// Position of a field type's name in field_type by exact, whole-text
// comparison.
std::optional<int> field_type_index(std::string_view name);

// The accumulated volume: the integer part (a signed 32-bit pair) plus the
// fractional part (a single-precision pair), added in double precision.
double volume_from_registers(std::uint16_t integerHigh, std::uint16_t integerLow,
                             std::uint16_t fractionHigh, std::uint16_t fractionLow);

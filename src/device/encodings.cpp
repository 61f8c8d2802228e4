/*
 * Turns register values into numbers and texts, and typed coefficients into whole coefficient
 * steps. A typed text first goes through parse_decimal(), which checks it and splits it into digit
 * views; scaled_magnitude() then works out the value, while scales_exactly() tells whether that
 * value lost digits. These two repeat the same shift arithmetic and must change together. Float,
 * integer and volume readings share join_registers() for their word order, and both formatters of
 * doubles pass through non_finite_text() first. No state is kept between calls.
 */
#include "device/encodings.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "device/register_map.h"
#include "link/quoted.h"

namespace {

std::uint32_t join_registers(std::uint16_t first, std::uint16_t second) {
  // The first word is widened before the shift: a bare uint16_t would be promoted to a signed int,
  // and its top bit would land on the sign. 0x3F80 and 0x0000 join to 0x3F800000, which is 1.0 as
  // a float.
  return (std::uint32_t{first} << 16) | second;
}

std::optional<std::string> non_finite_text(double value) {
  if (std::isnan(value)) return std::string(kNanText);
  if (std::isinf(value)) return std::string(value < 0 ? kNegativeInfText : kInfText);
  return std::nullopt;
}

// ---- Coefficient text parsing ----

constexpr std::string_view kBlanks = " \t\n\r\f\v";

// Digits of a long long that can never overflow: 10^18 < 2^63.
constexpr std::size_t kMaxExactDigits = 18;

// Exponents are clamped here while they are read: anything this far out
// already over- or underflows every coefficient, and the clamp keeps the
// arithmetic on the exponent free of overflow whatever the operator types.
constexpr long long kExponentClamp = 1'000'000;

// The digit fields are views into the parsed text, which must outlive this struct. Zeros are kept
// as typed. The magnitude is the joined digits times ten to the power of exponent minus the number
// of fraction digits.
struct DecimalText {
  bool negative = false;
  std::string_view wholeDigits;
  std::string_view fractionDigits;
  long long exponent = 0;
};

// Reads forward only. A take that does not match leaves the position where it was, so the caller
// can try another form at the same place.
class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  bool take(char c) {
    if (at_end() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool take_any_of(std::string_view chars) {
    if (at_end() || chars.find(text_[pos_]) == std::string_view::npos) return false;
    ++pos_;
    return true;
  }
  std::string_view take_digits() {
    const std::size_t start = pos_;
    while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return text_.substr(start, pos_ - start);
  }
  void skip_blanks() {
    while (take_any_of(kBlanks)) {
    }
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::optional<long long> parse_exponent(TextCursor& cursor) {
  // No exponent at all counts as 0, but an "e" must be followed by digits, so "5e" is refused
  // instead of being read as 5.
  if (!cursor.take_any_of("eE")) return 0;
  bool negative = false;
  if (cursor.take('-')) {
    negative = true;
  } else {
    cursor.take('+');
  }
  const std::string_view digits = cursor.take_digits();
  if (digits.empty()) return std::nullopt;
  long long magnitude = 0;
  for (char d : digits) {
    // Clamping after each digit keeps the next step at 10,000,009 or less, however many digits
    // were typed.
    magnitude = std::min(magnitude * 10 + (d - '0'), kExponentClamp);
  }
  return negative ? -magnitude : magnitude;
}

std::optional<DecimalText> parse_decimal(std::string_view text) {
  TextCursor cursor(text);
  DecimalText number;
  cursor.skip_blanks();
  if (cursor.take('-')) {
    number.negative = true;
  } else {
    cursor.take('+');
  }
  number.wholeDigits = cursor.take_digits();
  if (cursor.take('.')) number.fractionDigits = cursor.take_digits();
  // One side of the point may be empty but not both: "5." and ".5" pass, "." and "-" do not.
  if (number.wholeDigits.empty() && number.fractionDigits.empty()) return std::nullopt;
  const std::optional<long long> exponent = parse_exponent(cursor);
  if (!exponent) return std::nullopt;
  number.exponent = *exponent;
  cursor.skip_blanks();
  // Whatever is left over refuses the whole text. In "1,5" the cursor stops at the comma, so the
  // result is not a silent 1.
  if (!cursor.at_end()) return std::nullopt;
  return number;
}

// Has no overflow check of its own; the caller must pass no more than kMaxExactDigits digits.
long long digits_value(std::string_view digits) {
  long long value = 0;
  for (char d : digits) value = value * 10 + (d - '0');
  return value;
}

// |number| * kCoefficientScale, cut toward zero, worked out on the digit string
// so that no binary rounding enters.
long long scaled_magnitude(const DecimalText& number) {
  std::string digits(number.wholeDigits);
  digits.append(number.fractionDigits);
  // Leading zeros go first, so that the digit count below measures the size of the number. With
  // only zeros the result is 0 whatever the exponent, so "0e999" does not saturate.
  const std::size_t firstSignificant = digits.find_first_not_of('0');
  if (firstSignificant == std::string::npos) return 0;
  const std::string_view significant = std::string_view(digits).substr(firstSignificant);

  // Typed "0.57" leaves the digits 57 and shift 0 - 2 + 4 = 2, giving 5700. Typed "1.23456" has
  // shift -1, so five digits are kept and the result is 12345.
  constexpr long long kScaleDigits = 4;
  static_assert(kCoefficientScale == 10000, "scale digits follow the coefficient scale");
  // The scaled value is significant * 10^shift.
  const long long shift =
      number.exponent - static_cast<long long>(number.fractionDigits.size()) + kScaleDigits;
  // Whole digits left once the digits past the point are cut off.
  const long long keptDigits = static_cast<long long>(significant.size()) + std::min(shift, 0LL);
  // The number is smaller than one step, as "0.00001" is: one digit with shift -1 keeps none.
  if (keptDigits <= 0) return 0;
  const long long resultDigits = keptDigits + std::max(shift, 0LL);
  // The size is judged by counting digits, before any multiplication that could overflow.
  if (resultDigits > static_cast<long long>(kMaxExactDigits)) return kScaledCoefficientSaturation;

  long long value = digits_value(significant.substr(0, static_cast<std::size_t>(keptDigits)));
  for (long long i = 0; i < shift; ++i) value *= 10;  // shift < kMaxExactDigits here
  return value;
}

// Whether scaled_magnitude() cuts off only zeros: the number is a whole
// number of coefficient steps.
bool scales_exactly(const DecimalText& number) {
  std::string digits(number.wholeDigits);
  digits.append(number.fractionDigits);
  const std::size_t firstSignificant = digits.find_first_not_of('0');
  if (firstSignificant == std::string::npos) return true;
  const std::string_view significant = std::string_view(digits).substr(firstSignificant);
  const long long shift =
      number.exponent - static_cast<long long>(number.fractionDigits.size()) + 4;
  // Nothing is cut when the digits only move left.
  if (shift >= 0) return true;
  const long long cut = -shift;
  // The cut takes every significant digit, and the first of them is not zero, so something is
  // lost.
  if (cut >= static_cast<long long>(significant.size())) return false;
  // With shift -1 only the last digit is cut: "1.23450" loses a zero and is exact, "1.23456" loses
  // a 6 and is not.
  return significant.substr(significant.size() - static_cast<std::size_t>(cut))
             .find_first_not_of('0') == std::string_view::npos;
}

}  // namespace

float registers_to_float(std::uint16_t first, std::uint16_t second) {
  return std::bit_cast<float>(join_registers(first, second));
}

std::int32_t registers_to_int32(std::uint16_t first, std::uint16_t second) {
  // Keeps the bits and changes only their reading: 0xFFFF and 0xFFFE give -2.
  return std::bit_cast<std::int32_t>(join_registers(first, second));
}

Result<std::string> safe_split_two_byte_int(long long value) {
  // The limit also keeps the padded text at exactly six characters, which the three pairs below
  // rely on: 65535 becomes "065535", then "06.55.35".
  if (value < 0 || value > 65535) return Failure{"Число должно быть в диапазоне 0-65535"};
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06lld", value);
  const std::string_view d(digits, 6);
  std::string text;
  text.append(d.substr(0, 2)).append(".").append(d.substr(2, 2)).append(".").append(d.substr(4, 2));
  return text;
}

std::string software_name(int version) {
  return version > PROGRAMM_SW_MIN_NUM ? PROGRAMM_IDENT_SW : "";
}

std::string number_line(double value) {
  if (auto text = non_finite_text(value)) return *text;
  char buffer[64];  // the longest shortest form of a double is 24 characters
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminator, so the length comes from its end pointer.
  return std::string(buffer, result.ptr);
}

std::string fixed_point(double value, int decimals) {
  if (auto text = non_finite_text(value)) return *text;
  // Clamped before it enters the buffer size, so a negative count acts as 0.
  decimals = std::max(decimals, 0);
  // A double has at most 309 whole digits; add sign and point.
  std::string buffer(static_cast<std::size_t>(320 + decimals), '\0');
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, decimals);
  buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
  return buffer;
}

std::string coefficient_text(std::uint16_t reg) {
  std::string text = std::to_string(reg / kCoefficientScale);
  const int fraction = reg % kCoefficientScale;
  if (fraction == 0) return text;
  char digits[8];
  // Padding to four digits keeps the zeros right after the point: 10500 leaves 500, written as
  // "0500" and trimmed to "05", which gives "1.05". The fraction is not zero here, so the trim
  // finds a digit to stop at.
  std::snprintf(digits, sizeof digits, "%04d", fraction);
  std::string_view fractionDigits(digits, 4);
  fractionDigits = fractionDigits.substr(0, fractionDigits.find_last_not_of('0') + 1);
  text.append(".").append(fractionDigits);
  return text;
}

// The typed text is scaled as a decimal, digit by digit. Multiplying the parsed
// binary double by 10000 and cutting toward zero would store 5699 for a typed
// 0.57 (0.57 is 0.56999999999999995... in binary) and 10049 for 1.005, so a
// coefficient read from the meter and written back unchanged would drift down.
Result<long long> scale_coefficient(std::string_view text) {
  const std::optional<DecimalText> number = parse_decimal(text);
  if (!number) return Failure{"not a number: " + quoted(text)};
  const long long magnitude = scaled_magnitude(*number);
  // The sign is applied after the cut, so "-0.00019" becomes -1 and not -2.
  return number->negative ? -magnitude : magnitude;
}

std::optional<bool> coefficient_is_exact(std::string_view text) {
  const std::optional<DecimalText> number = parse_decimal(text);
  if (!number) return std::nullopt;
  return scales_exactly(*number);
}

bool coefficient_in_range(long long scaled) { return scaled >= 0 && scaled <= kCoefficientMax; }

std::string raw_value_line(const std::vector<std::uint16_t>& values) {
  std::string line = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += ", ";
    line += std::to_string(values[i]);
  }
  line += "]";
  return line;
}

std::optional<int> dn_index(std::string_view text) {
  const auto found = std::find(dn_type.begin(), dn_type.end(), text);
  if (found == dn_type.end()) return std::nullopt;
  // The position is itself the register value: "15" stands at 6.
  return static_cast<int>(found - dn_type.begin());
}

std::optional<std::string_view> dn_text(int index) {
  // The sign is checked before the cast, which would turn a negative index into a huge one.
  if (index < 0 || index >= static_cast<int>(dn_type.size())) return std::nullopt;
  return dn_type[static_cast<std::size_t>(index)];
}

std::optional<FieldTypeRow> field_type_row(int index) {
  if (index < 0 || index >= static_cast<int>(field_type.size())) return std::nullopt;
  return field_type[static_cast<std::size_t>(index)];
}

std::optional<int> field_type_index(std::string_view name) {
  const auto found = std::find_if(field_type.begin(), field_type.end(),
                                  [&](const FieldTypeRow& row) { return row.name == name; });
  if (found == field_type.end()) return std::nullopt;
  return static_cast<int>(found - field_type.begin());
}

double volume_from_registers(std::uint16_t integerHigh, std::uint16_t integerLow,
                             std::uint16_t fractionHigh, std::uint16_t fractionLow) {
  // Both parts become doubles before they are added. A float holds 24 significant bits, so in
  // single precision 16777216 + 0.5 would lose the half.
  return static_cast<double>(registers_to_int32(integerHigh, integerLow)) +
         static_cast<double>(registers_to_float(fractionHigh, fractionLow));
}

#include "device/parameters.h"

#include <cctype>

#include "device/encodings.h"
#include "link/quoted.h"

namespace {

constexpr std::string_view kBlanks = " \t\n\r\f\v";

// The text without blanks around it.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Lower case, with every run of blanks inside the text made one space, so
// that "TYPE3  2.083 hz" compares equal to "Type3 2.083 Hz".
std::string folded(std::string_view text) {
  std::string result;
  bool blank = false;
  for (const char c : trimmed(text)) {
    if (kBlanks.find(c) != std::string_view::npos) {
      blank = true;
      continue;
    }
    if (blank) result += ' ';
    blank = false;
    result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

// A coefficient is refused unless its exact decimal value is a whole number
// of steps from 0 to the maximum.
Result<std::uint16_t> coefficient_value(std::string_view text) {
  const std::string accepted = "from 0 to " + coefficient_text(kCoefficientMax);
  const auto scaled = scale_coefficient(text);
  if (!scaled)
    return Failure{quoted(text) + " is not a number: write a decimal with a point, " + accepted};
  // The exact value decides, not the value cut to the register's step: a
  // coefficient is a calibration, and -0.00001 or 5.99995 is outside the range
  // although its cut value is not.
  const bool exact = coefficient_is_exact(text).value_or(false);
  const std::size_t start = text.find_first_not_of(" \t\n\r\f\v");
  const bool typedNegative = start != std::string_view::npos && text[start] == '-';
  const bool belowZero = scaled.value() < 0 || (typedNegative && !exact);
  const bool aboveMax =
      scaled.value() > kCoefficientMax || (scaled.value() == kCoefficientMax && !exact);
  if (belowZero || aboveMax) return Failure{quoted(text) + " is out of range: " + accepted};
  // Finer than the register holds: cut, it would silently write another
  // calibration (0.00001 would write 0), so the two values it can hold are
  // offered instead.
  if (!exact) {
    const auto lower = static_cast<std::uint16_t>(scaled.value());
    return Failure{quoted(text) + " is finer than the register's step of " + coefficient_text(1) +
                   ": the nearest values it can hold are " + coefficient_text(lower) + " and " +
                   coefficient_text(static_cast<std::uint16_t>(lower + 1))};
  }
  return static_cast<std::uint16_t>(scaled.value());
}

Result<std::uint16_t> dn_value(std::string_view text) {
  if (const auto index = dn_index(text)) return static_cast<std::uint16_t>(*index);
  std::string sizes;
  for (const std::string_view size : dn_type)
    sizes += (sizes.empty() ? "" : ", ") + std::string(size);
  return Failure{"DN " + quoted(text) + " is not in the table; the sizes in mm are " + sizes};
}

// A field type's name in any case ("type3"), or the whole text that a read
// shows for it ("Type3 2.083 Hz").
Result<std::uint16_t> field_type_value(std::string_view text) {
  const std::string typed = folded(text);
  for (std::size_t i = 0; i < field_type.size(); ++i) {
    const FieldTypeRow& row = field_type[i];
    if (typed == folded(row.name) ||
        typed == folded(std::string(row.name) + " " + std::string(row.frequency)))
      return static_cast<std::uint16_t>(i);
  }
  std::string names;
  for (const FieldTypeRow& row : field_type)
    names += (names.empty() ? "" : ", ") + std::string(row.name);
  return Failure{"field type " + quoted(text) + " is not one of " + names +
                 " (the name alone, or as read prints it: " + std::string(field_type.back().name) +
                 " " + std::string(field_type.back().frequency) + ")"};
}

}  // namespace

const ParameterInfo& parameter_info(Parameter parameter) {
  for (const ParameterInfo& info : kParameters)
    if (info.id == parameter) return info;
  return kParameters.front();  // unreachable: every parameter has a row
}

std::optional<Parameter> parameter_named(std::string_view name) {
  for (const ParameterInfo& info : kParameters)
    if (info.name == name) return info.id;
  return std::nullopt;
}

std::optional<std::string> parameter_text(Parameter parameter, std::uint16_t value) {
  switch (parameter) {
    case Parameter::Kq:
    case Parameter::Kf:
      return coefficient_text(value);
    case Parameter::Dn:
      if (const auto text = dn_text(value)) return std::string(*text);
      return std::nullopt;
    case Parameter::FieldType:
      if (const auto row = field_type_row(value))
        return std::string(row->name) + " " + std::string(row->frequency);
      return std::nullopt;
  }
  return std::nullopt;
}

Result<std::uint16_t> parameter_value(Parameter parameter, std::string_view typed) {
  // Blanks around a value are dropped alike for every parameter (a value
  // pasted from a table or a read often carries some).
  const std::string_view text = trimmed(typed);
  switch (parameter) {
    case Parameter::Kq:
    case Parameter::Kf:
      return coefficient_value(text);
    case Parameter::Dn:
      return dn_value(text);
    case Parameter::FieldType:
      return field_type_value(text);
  }
  return Failure{"unknown parameter"};
}

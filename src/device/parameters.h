#pragma once
// The meter's four configuration parameters: their names, registers, the
// texts shown for their register values, and how a typed text becomes a
// register value. The window and the command line share these, so a value
// is read and written the same way by both.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/register_map.h"
#include "result.h"

enum class Parameter { Kq, Kf, Dn, FieldType };

struct ParameterInfo {
  Parameter id;
  std::string_view name;  // as typed on the command line and stored in snapshots
  int address;
};

inline constexpr std::array<ParameterInfo, 4> kParameters = {{
    {Parameter::Kq, "kq", reg::kCoeffKq},
    {Parameter::Kf, "kf", reg::kCoeffKf},
    {Parameter::Dn, "dn", reg::kDn},
    {Parameter::FieldType, "field-type", reg::kFieldType},
}};

const ParameterInfo& parameter_info(Parameter parameter);
std::optional<Parameter> parameter_named(std::string_view name);

// The text the window shows for a register value: the coefficient ("0.57"),
// the DN in millimetres ("100"), the field type's name and frequency
// ("Type2 2.500 Hz"). None for a DN or field type past its table.
std::optional<std::string> parameter_text(Parameter parameter, std::uint16_t value);

// A typed text as the register value to write, taken as it is printed:
// blanks around it are dropped; a coefficient as a decimal (a point and an
// exponent optional), scaled exactly and from 0 to 5.9999 (a value finer than 0.0001 is refused
// with the two values the register can hold next to it, where the window
// cuts it toward zero); a DN text of the table; a field type's name in any
// case, or its name and frequency as a read shows them ("Type3 2.083 Hz").
// A refused text fails with what was wrong and what is accepted (a DN with
// the list of sizes); nothing may be sent for it. The window keeps its own,
// stricter rules for what is typed into it.
Result<std::uint16_t> parameter_value(Parameter parameter, std::string_view text);

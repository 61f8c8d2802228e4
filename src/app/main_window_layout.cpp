#include "app/main_window_layout.h"

namespace {
using K = ElementKind;

ElementSpec text(const char* textKey, int width = 0) { return {K::Text, textKey, nullptr, width}; }
ElementSpec read_button(const char* key) { return {K::Button, "read", key}; }
ElementSpec write_button(const char* key) { return {K::Button, "write", key}; }
ElementSpec separator() { return {K::Separator}; }
}  // namespace

const std::vector<LayoutRow>& main_window_layout() {
  static const std::vector<LayoutRow> rows = {
      {text("port", 18), {K::ReadOnlyCombo, nullptr, "-COMPORT-", 12, Choices::Ports},
       {K::Button, "update", "update"}, {K::Button, "connect_port", "-CONNECT-"}},
      {text("baudrate", 18), {K::EditableCombo, nullptr, "-BAUDARTE-", 0, Choices::BaudRates}},
      {text("address", 18), {K::SpinBox, nullptr, "-MBADDRESS-", 2}},
      {separator()},
      {text("information"), read_button("-VERSION-")},
      {text("name sw"), {K::Text, nullptr, "-NAMETEXT-", 8, Choices::None, " "}, text("version"),
       {K::Text, nullptr, "-VERTEXT-", 0, Choices::None, "0.0.0"}, text("serial#"),
       {K::Text, nullptr, "-SERTEXT-", 0, Choices::None, "00000"}},
      {separator()},
      {text("Flow Rate", 18), {K::DisabledInput, nullptr, "-FLOW-", 20},
       read_button("-READFLOW-")},
      {text("Flow Velocity", 18), {K::DisabledInput, nullptr, "-VELOCITY-", 20},
       read_button("-READVELOCITY-")},
      {text("Volume", 18), {K::DisabledInput, nullptr, "-VOLUME-", 20},
       read_button("-READVOLUME-")},
      {separator()},
      {text("Coefficient Kq", 18), {K::Input, nullptr, "-COEFF_KQ-", 20},
       read_button("-READCOEFF_KQ-"), write_button("-WRITECOEFF_KQ-")},
      {text("\u0421oefficient Kf", 18), {K::Input, nullptr, "-COEFF_KF-", 20},
       read_button("-READCOEFF_KF-"), write_button("-WRITECOEFF_KF-")},
      {text("DN Type", 18), {K::EditableCombo, nullptr, "-DNTYPE-", 6, Choices::Dn},
       {K::Text, nullptr, nullptr, 9, Choices::None, ""}, read_button("-READDN-"),
       write_button("-WRITEDN-")},
      {text("Field Type", 18), {K::EditableCombo, nullptr, "-FIELDTYPE-", 6, Choices::FieldType},
       {K::Text, nullptr, "-FIELDTYPE_HZ-", 9, Choices::None, ""},
       read_button("-READFIELDTYPE-"), write_button("-WRITEFIELDTYPE-")},
      {separator()},
      {{K::Button, "Read All", "Read All"}, {K::Button, "exit", "Exit"}},
      {{K::StatusBar, nullptr, "-STATUSBAR-", 40, Choices::None, "", true},
       {K::StatusBar, "disconnect", "-STATUSBAR2-", 16}},
  };
  return rows;
}

/*
 * Describes the main window as a table: small helpers build the recurring element specs, and one
 * function returns the rows from top to bottom. MainWindow::buildRows turns each row into a
 * horizontal line, and buildElement turns each spec into a widget. Captions are stored as
 * language-table keys and looked up only while the widgets are built, so the table does not depend
 * on the chosen language.
 */
#include "app/main_window_layout.h"

#include "app/element_keys.h"

namespace {
using K = ElementKind;
namespace key = element_key;

// A caption carries no element key, so its widget gets no object name; width 0 leaves the label at
// its natural size.
ElementSpec text(const char* textKey, int width = 0) { return {K::Text, textKey, nullptr, width}; }
// Each button made here has the same caption, so the element key, posted as the event's name on a
// click, tells them apart.
ElementSpec read_button(const char* elementKey) { return {K::Button, "read", elementKey}; }
ElementSpec write_button(const char* elementKey) { return {K::Button, "write", elementKey}; }
ElementSpec separator() { return {K::Separator}; }
LayoutRow row(std::vector<ElementSpec> elements) { return {std::move(elements), false}; }
// Elements before the first button go into a box that is set to the widest such box; that button
// and whatever follows land outside it, so buttons must come last.
LayoutRow value_row(std::vector<ElementSpec> elements) { return {std::move(elements), true}; }
}  // namespace

const std::vector<LayoutRow>& main_window_layout() {
  // Built once, on the first call. Initializers are positional: kind, text key, element key,
  // width, choices, literal, stretch. The first status bar's 40 is thus a minimum width, as its
  // stretch is true, while the second's 16 is fixed.
  static const std::vector<LayoutRow> rows = {
      row({text("port", 18),
           {K::ReadOnlyCombo, nullptr, key::kPortBox, 12, Choices::Ports},
           {K::Button, "update", key::kUpdateButton},
           {K::Button, "connect_port", key::kConnectButton}}),
      row({text("baudrate", 18),
           {K::EditableCombo, nullptr, key::kBaudBox, 0, Choices::BaudRates}}),
      row({text("address", 18), {K::SpinBox, nullptr, key::kAddressBox, 2}}),
      row({separator()}),
      row({text("information"), read_button(key::kVersionButton)}),
      row({text("name sw"),
           {K::Text, nullptr, key::kNameText, 8, Choices::None, " "},
           text("version"),
           {K::Text, nullptr, key::kVersionText, 0, Choices::None, "0.0.0"},
           text("serial#"),
           {K::Text, nullptr, key::kSerialText, 0, Choices::None, "00000"}}),
      row({separator()}),
      value_row({text("Flow Rate", 18),
                 {K::DisabledInput, nullptr, key::kFlowField, 20},
                 read_button(key::kReadFlowButton)}),
      value_row({text("Flow Velocity", 18),
                 {K::DisabledInput, nullptr, key::kVelocityField, 20},
                 read_button(key::kReadVelocityButton)}),
      value_row({text("Volume", 18),
                 {K::DisabledInput, nullptr, key::kVolumeField, 20},
                 read_button(key::kReadVolumeButton)}),
      row({separator()}),
      value_row({text("Coefficient Kq", 18),
                 {K::Input, nullptr, key::kKqField, 20},
                 read_button(key::kReadKqButton),
                 write_button(key::kWriteKqButton)}),
      value_row({text("\u0421oefficient Kf", 18),
                 {K::Input, nullptr, key::kKfField, 20},
                 read_button(key::kReadKfButton),
                 write_button(key::kWriteKfButton)}),
      // The empty text stands where the field-type row shows the frequency.
      value_row({text("DN Type", 18),
                 {K::EditableCombo, nullptr, key::kDnBox, 6, Choices::Dn},
                 {K::Text, nullptr, nullptr, 9, Choices::None, ""},
                 read_button(key::kReadDnButton),
                 write_button(key::kWriteDnButton)}),
      value_row({text("Field Type", 18),
                 {K::EditableCombo, nullptr, key::kFieldTypeBox, 6, Choices::FieldType},
                 {K::Text, nullptr, key::kFieldTypeFrequency, 9, Choices::None, ""},
                 read_button(key::kReadFieldTypeButton),
                 write_button(key::kWriteFieldTypeButton)}),
      row({separator()}),
      row({{K::Button, "Read All", key::kReadAllButton}, {K::Button, "exit", key::kExit}}),
      row({{K::StatusBar, nullptr, key::kStatusBar, 40, Choices::None, "", true},
           {K::StopButton, "stop", key::kStopButton},
           {K::StatusBar, "disconnect", key::kStatusBar2, 16}}),
  };
  return rows;
}

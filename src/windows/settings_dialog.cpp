/*
 * Presents the serial and Modbus settings in a modal dialog, of which a single number comes back.
 * The constructor builds the rows from the caller's snapshot and from the fixed tables below,
 * using small helpers that label, name and align the widgets. Only the timeout box is kept as a
 * member, because settings_window() reads it once Ok has ended the dialog; edits to the other
 * boxes are lost with the window.
 */
#include "windows/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <array>

#include "app/char_width.h"
#include "app/choice_box.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/program_constants.h"
#include "app/settings_table.h"
#include "windows/dialog_buttons.h"
#include "windows/modal.h"

namespace {

namespace key = element_key;

constexpr int kLabelWidth = 10;
constexpr int kPortWidth = 12;
constexpr int kHeadingSize = 16;

// The framing boxes are shown for information only; their values are never read.
struct FramingBox {
  const char* label;
  const char* key;
  // Room for the longest list. A shorter one leaves null pointers at its end: Stop Bits fills
  // three entries and leaves two null.
  std::array<const char*, 5> choices;
};
// Each box opens on its first choice, here 8, 1 and None, so the order of the choices matters and
// no list may be empty.
const std::array<FramingBox, 3> kFramingBoxes = {{
    {"Data Bits", key::kDataBitsBox, {"8", "7", "6", "5"}},
    {"Stop Bits", key::kStopBitsBox, {"1", "1.5", "2"}},
    {"Parity", key::kParityBox, {"None", "Odd", "Even", "Mark", "Space"}},
}};

struct Switch {
  const char* text;
  const char* key;
};
const std::array<Switch, 3> kFlowControlSwitches = {{
    {"RTS/CTS", key::kRtsCtsSwitch},
    {"DSR/DTR", key::kDsrDtrSwitch},
    {"Xon/Xoff", key::kXonXoffSwitch},
}};

QLabel* row_label(const QString& text) {
  auto* label = new QLabel(text);
  // One width for every label makes the boxes beside them start at the same place.
  label->setFixedWidth(chars_width(label, kLabelWidth));
  return label;
}

QComboBox* combo(const char* key, const QStringList& choices, const QString& shown, bool editable) {
  auto* box = make_choice_box(choices, shown, editable);
  box->setObjectName(key);
  return box;
}

// The widgets have no parent yet; they get the dialog as parent when the row is added to its
// column.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets) {
  auto* line = new QHBoxLayout;
  for (QWidget* widget : widgets) line->addWidget(widget);
  line->addStretch(1);
  return line;
}

// The dialog's own Update button is shown and does nothing: the port list
// is refreshed from the main window only. Only Ok takes the Enter key.
QPushButton* inert_update_button() {
  auto* button = new QPushButton(l_text("update"));
  button->setAutoDefault(false);
  return button;
}

class SettingsDialog : public QDialog {
 public:
  SettingsDialog(const SettingsShown& shown, QWidget* parent) : QDialog(parent) {
    setObjectName(window_name::kSettings);
    setWindowTitle(l_text("Settings"));
    setWindowIcon(program_icon());
    auto* column = new QVBoxLayout(this);

    auto* heading = new QLabel(l_text("Serial settings"));
    // font() returns a copy, so the changed font has to be set back on the label.
    QFont headingFont = heading->font();
    headingFont.setPointSize(kHeadingSize);
    heading->setFont(headingFont);
    column->addWidget(heading);

    auto* port = combo(key::kPortBox, shown.comlist, shown.comport, false);
    // The width follows kPortWidth instead of the longest port name, which could otherwise stretch
    // the whole dialog.
    port->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    port->setMinimumContentsLength(kPortWidth);
    port->setToolTip(port->currentText());  // a long device name does not fit
    column->addLayout(row({row_label(l_text("port")), port, inert_update_button()}));
    QStringList baudRates;
    for (int rate : shown.baudRates) baudRates << QString::number(rate);
    column->addLayout(row(
        {row_label(l_text("baudrate")), combo(key::kBaudBox, baudRates, shown.baudRate, true)}));
    column->addWidget(make_separator());

    for (const FramingBox& box : kFramingBoxes) {
      QStringList choices;
      for (const char* choice : box.choices)
        if (choice) choices << choice;
      column->addLayout(
          row({row_label(box.label), combo(box.key, choices, choices.first(), true)}));
    }
    auto* switches = new QHBoxLayout;
    for (const Switch& entry : kFlowControlSwitches) switches->addWidget(checkBox(entry));
    switches->addStretch(1);
    column->addLayout(switches);
    column->addWidget(make_separator());

    column->addLayout(
        row({checkBox({"RS485 Mode", key::kRs485Switch}), new QLabel("(Platform specified)")}));
    column->addWidget(make_separator());

    auto* address = new QSpinBox;
    address->setObjectName(key::kAddressBox);
    // The range is set before the value, because a new spin box allows only 0 to 99 and would cut
    // a larger value. The timeout box below follows the same order.
    address->setRange(setting::kMbaddress.min, setting::kMbaddress.max);
    address->setValue(shown.mbaddress);
    column->addLayout(row({row_label(l_text("address")), address}));

    timeout_ = new QSpinBox;
    timeout_->setObjectName(key::kTimeoutBox);
    timeout_->setRange(setting::kMbtimeout.min, setting::kMbtimeout.max);
    timeout_->setValue(shown.mbtimeout);
    column->addLayout(row({row_label(l_text("timeout")), timeout_}));
    column->addWidget(make_separator());

    column->addLayout(ok_cancel_row(this));
  }

  // The timeout box's value. Text typed but not yet taken (a number out of
  // range, or an unfinished one) is taken or dropped first, so the value is
  // always a whole number within the box's range.
  int timeout() const {
    // Works in a const method because only the pointer is const here, not the spin box it points
    // to.
    timeout_->interpretText();
    return timeout_->value();
  }

 private:
  // The box starts unticked; SettingsShown carries no state for these switches, so a tick says
  // nothing about the settings in use.
  static QCheckBox* checkBox(const Switch& entry) {
    auto* box = new QCheckBox(entry.text);
    box->setObjectName(entry.key);
    return box;
  }

  QSpinBox* timeout_ = nullptr;
};

}  // namespace

std::optional<int> settings_window(const SettingsShown& shown, QWidget* parent) {
  SettingsDialog dialog(shown, parent);
  // Every result other than Accepted counts as a cancel, which includes a scripted answer that
  // left the dialog open and got it rejected.
  if (run_modal(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.timeout();
}

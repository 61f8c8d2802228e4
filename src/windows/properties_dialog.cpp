/*
 * Lets the operator change one on/off setting in a modal dialog and returns the choice by value,
 * leaving the caller's own copy alone.
 */
#include "windows/properties_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/program_constants.h"
#include "windows/dialog_buttons.h"
#include "windows/modal.h"

namespace {

class PropertiesDialog : public QDialog {
 public:
  PropertiesDialog(bool logviewmode, QWidget* parent) : QDialog(parent) {
    setObjectName(window_name::kProperties);
    setWindowTitle(l_text("Properties"));
    setWindowIcon(program_icon());

    switch_ = new QCheckBox(l_text("Log view:"));
    switch_->setObjectName(element_key::kLogViewSwitch);
    switch_->setChecked(logviewmode);
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(switch_);
    switchRow->addWidget(new QLabel(l_text("On/Off")));
    switchRow->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->addLayout(switchRow);
    column->addLayout(ok_cancel_row(this));
  }

  // Read after the dialog has ended; the check box still exists then, because the dialog object
  // lives until properties_window() returns.
  bool logviewmode() const { return switch_->isChecked(); }

 private:
  QCheckBox* switch_ = nullptr;
};

}  // namespace

std::optional<bool> properties_window(bool logviewmode, QWidget* parent) {
  PropertiesDialog dialog(logviewmode, parent);
  // An empty result differs from a confirmed false, so a caller must test that there is a value
  // before testing the value.
  if (run_modal(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.logviewmode();
}

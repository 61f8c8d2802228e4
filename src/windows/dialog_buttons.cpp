#include "windows/dialog_buttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include "app/element_keys.h"
#include "app/elements.h"

namespace {

QPushButton* dialog_button(const char* textKey, const char* key) {
  auto* button = new QPushButton(l_text(textKey));
  button->setObjectName(key);
  // A button that took the Enter key while it has the focus would let Enter
  // on Cancel cancel; only Ok takes it.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

QHBoxLayout* ok_cancel_row(QDialog* dialog) {
  auto* ok = dialog_button("Ok", element_key::kOkButton);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  auto* cancel = dialog_button("Cancel", element_key::kCancelButton);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(ok);
  row->addWidget(cancel);
  row->addStretch(1);
  return row;
}

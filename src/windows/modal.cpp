#include "windows/modal.h"

#include <QMetaObject>

#include "app/warning.h"

namespace {

ModalAnswer& next_answer() {
  static ModalAnswer answer;
  return answer;
}

}  // namespace

int run_modal(QDialog& dialog) {
  if (ModalAnswer answer = std::exchange(next_answer(), nullptr)) {
    // Queued before exec(), so it runs on the dialog's own loop once the
    // dialog is shown, as an operator's input would.
    QMetaObject::invokeMethod(
        &dialog,
        [&dialog, answer] {
          answer(dialog);
          if (!dialog.isVisible()) return;
          warn("the scripted answer left the dialog '" + dialog.objectName() +
               "' open; it is rejected");
          dialog.reject();
        },
        Qt::QueuedConnection);
  }
  return dialog.exec();
}

void set_next_modal_answer(ModalAnswer answer) { next_answer() = std::move(answer); }

bool next_modal_answer_pending() { return static_cast<bool>(next_answer()); }

void clear_next_modal_answer() { next_answer() = nullptr; }

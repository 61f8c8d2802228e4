#pragma once
// Answers a modal dialog from inside its own loop: the test arms the answer,
// then calls the function that runs the dialog, which returns once the
// answer has ended it.

#include <QDialog>
#include <functional>

#include "windows/modal.h"

// Runs `answer` on the next modal window as soon as it is shown.
inline void answer_next_modal(std::function<void(QWidget*)> answer) {
  set_next_modal_answer([answer](QDialog& dialog) { answer(&dialog); });
}

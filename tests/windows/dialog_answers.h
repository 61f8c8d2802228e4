#pragma once
// The four ways an operator ends a modal dialog.

#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "app/element_keys.h"
#include "app/elements.h"

enum class Answer { OkButton, EnterKey, CancelButton, CloseControl };
Q_DECLARE_METATYPE(Answer)

// The Enter key goes to the widget with the input focus (`focusKey` names
// one; otherwise the dialog's own focus), as the operator's key press does.
inline void give_answer(QWidget* dialog, Answer answer, const QString& focusKey = {}) {
  switch (answer) {
    case Answer::OkButton:
      QTest::mouseClick(element<QPushButton>(dialog, element_key::kOkButton), Qt::LeftButton);
      break;
    case Answer::EnterKey: {
      QWidget* target =
          focusKey.isEmpty() ? dialog->focusWidget() : element<QWidget>(dialog, focusKey);
      if (!target) target = dialog;
      target->setFocus();
      QTest::keyClick(target, Qt::Key_Return);
      break;
    }
    case Answer::CancelButton:
      QTest::mouseClick(element<QPushButton>(dialog, element_key::kCancelButton), Qt::LeftButton);
      break;
    case Answer::CloseControl:
      dialog->close();
      break;
  }
}

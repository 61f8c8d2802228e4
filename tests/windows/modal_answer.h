#pragma once
// Answers a modal dialog from inside its own loop: the test arms the answer,
// then calls the function that runs the dialog, which returns once the
// answer has ended it.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs `answer` on the modal widget as soon as one is shown.
inline void answer_next_modal(std::function<void(QWidget*)> answer) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    answer(modal);
  });
  poll->start();
}

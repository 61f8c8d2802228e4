#pragma once
// The line's waits as the window program lives through them. While the line
// waits (for an answer, for a quiet line, before the port closes), the
// program turns a local event loop: the windows repaint and answer the
// window manager, status bar 1 says what the program waits for and how many
// seconds are left, and a Stop button shows beside it. The operator's input
// is not taken meanwhile, except Stop and the Escape key, which end the wait
// at once: no handler ever starts inside another, and the program's own
// event queue keeps its order (events posted meanwhile, such as the window's
// close control, are handled after the handler under way).

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "link/line_wait.h"

class QPushButton;

class WindowWaiter : public QObject, public LineWaiter {
 public:
  WindowWaiter() = default;

  // The window whose status bar 1 and Stop button show the waits.
  void setWindow(QWidget* window);
  // What the operator asked for, as status bar 1 names it during a wait.
  void setOperation(const QString& text) { operation_ = text; }
  // Told when a wait with its own event loop begins (true) and ends (false).
  void setOnWaiting(std::function<void(bool)> tell) { onWaiting_ = std::move(tell); }

  WaitEnd waitReadable(int fd, const WaitPurpose& purpose) override;

  // Whether a wait was stopped since the last call; forgets it.
  bool takeStopped();
  // Whether the program is inside a wait now.
  bool waiting() const { return waiting_; }

  // For tests and benchmarks: called once, from inside the next wait, as
  // soon as status bar 1 and the Stop button show it (the operator's first
  // chance to press Stop).
  static void setOnNextWaitShown(std::function<void()> action);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void stop();
  void show(const WaitPurpose& purpose);
  void hide();
  QString text(const WaitPurpose& purpose) const;

  QPointer<QWidget> window_;
  QPointer<QPushButton> stopButton_;
  QString operation_;
  bool waiting_ = false;
  bool shown_ = false;
  bool stopped_ = false;
  std::function<void()> quit_;
  std::function<void(bool)> onWaiting_;
  // Status bar 1 as it was before the wait showed.
  QString barText_;
  QString barToolTip_;
};

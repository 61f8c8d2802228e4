// Loaded into the real window program (LD_PRELOAD) by test_broken_stdout, so
// that the program under test is the installed binary itself. Once the main
// window exists it presses Connect and the flow rate's Read, as the operator
// would; when the read is done (and, with the log view open, the view shows
// the connection and the read's request) it reports on standard error, with
// how standard output is buffered, and presses Exit. The presses go through the program's own event
// queue.

#include <stdio_ext.h>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <optional>

#include "app/element_keys.h"

namespace key = element_key;

namespace {

// Checks every 50 ms; after 20 s without the read done it exits anyway, so
// that a failing program is reported instead of hanging the test.
constexpr int kPollMs = 50;
constexpr int kMostPolls = 400;

QWidget* top_level(const char* name) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == name) return widget;
  return nullptr;
}

void press(QWidget* window, const char* button) {
  if (auto* found = window->findChild<QPushButton*>(button)) found->click();
}

// The log view's text, or none when no log view is open.
std::optional<QString> log_view_text() {
  QWidget* view = top_level(window_name::kLogView);
  if (!view) return std::nullopt;
  auto* area = view->findChild<QPlainTextEdit*>(key::kOutputArea);
  return area ? area->toPlainText() : QString();
}

void exit_when_read_done(QWidget* main, int poll) {
  const auto* flow = main->findChild<QLineEdit*>(key::kFlowField);
  const bool readDone = flow && !flow->text().isEmpty();
  const std::optional<QString> shown = log_view_text();
  const bool viewDone = !shown || (shown->contains("Modbus connected") &&
                                   shown->contains("[01][03][10][10][00][02]"));
  if ((!readDone || !viewDone) && poll < kMostPolls) {
    QTimer::singleShot(kPollMs, [main, poll] { exit_when_read_done(main, poll + 1); });
    return;
  }
  std::fprintf(stderr, "window_driver: read %s; log view %s\n", readDone ? "done" : "not done",
               !shown     ? "closed"
               : viewDone ? "shows the read"
                          : "lacks the read");
  // How the program's standard output is buffered, whatever it goes to.
  std::fprintf(stderr, "window_driver: standard output %s\n",
               __flbf(stdout) ? "line-buffered" : "not line-buffered");
  press(main, key::kExit);
}

void start_driving() {
  QTimer::singleShot(0, [] {
    QWidget* main = top_level(window_name::kMainWindow);
    if (!main) return start_driving();
    press(main, key::kConnectButton);
    press(main, key::kReadFlowButton);
    exit_when_read_done(main, 0);
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start_driving)

#include "app/window_waiter.h"

#include <poll.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <utility>

#include "app/element_keys.h"
#include "app/elements.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A wait shorter than this is not shown: the reads of a meter that answers
// would make status bar 1 and the Stop button flicker.
constexpr auto kShowAfter = 150ms;
// How often the seconds left are counted down on status bar 1.
constexpr auto kCountdownStep = 250ms;

std::function<void()>& on_next_wait_shown() {
  static std::function<void()> action;
  return action;
}

bool readable_now(int fd) {
  pollfd watch{fd, POLLIN, 0};
  return ::poll(&watch, 1, 0) != 0;
}

int milliseconds_until(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

long long seconds_left(Clock::time_point until) {
  return std::max<long long>(std::chrono::ceil<std::chrono::seconds>(until - Clock::now()).count(),
                             0);
}

// The operator's input, which a wait does not take.
bool is_input(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

void WindowWaiter::setOnNextWaitShown(std::function<void()> action) {
  on_next_wait_shown() = std::move(action);
}

void WindowWaiter::setWindow(QWidget* window) {
  window_ = window;
  stopButton_ = element<QPushButton>(window, element_key::kStopButton);
  if (stopButton_) connect(stopButton_, &QPushButton::clicked, this, [this] { stop(); });
}

bool WindowWaiter::takeStopped() { return std::exchange(stopped_, false); }

WaitEnd WindowWaiter::waitReadable(int fd, const WaitPurpose& purpose) {
  // An answer that is there already costs no event loop; nor does a wait
  // inside another (none is expected) or one without a window.
  if (readable_now(fd)) return WaitEnd::Readable;
  if (waiting_ || !window_) return poll_readable(fd, purpose.until);
  if (Clock::now() >= purpose.until) return WaitEnd::TimedOut;

  QEventLoop loop;
  WaitEnd end = WaitEnd::TimedOut;
  const auto finish = [&](WaitEnd how) {
    end = how;
    loop.quit();
  };
  QSocketNotifier bytes(fd, QSocketNotifier::Read);
  connect(&bytes, &QSocketNotifier::activated, &loop, [&] { finish(WaitEnd::Readable); });
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  connect(&deadline, &QTimer::timeout, &loop, [&] { finish(WaitEnd::TimedOut); });
  deadline.start(milliseconds_until(purpose.until));
  QTimer countdown;
  countdown.setTimerType(Qt::CoarseTimer);
  connect(&countdown, &QTimer::timeout, &loop, [&] {
    if (!shown_) {
      show(purpose);
      countdown.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kCountdownStep));
      if (auto action = std::exchange(on_next_wait_shown(), nullptr)) action();
      return;
    }
    if (auto* bar = element<QLabel>(window_, element_key::kStatusBar)) bar->setText(text(purpose));
  });
  countdown.start(std::chrono::duration_cast<std::chrono::milliseconds>(kShowAfter));

  waiting_ = true;
  if (onWaiting_) onWaiting_(true);
  quit_ = [&] { finish(WaitEnd::Stopped); };
  qApp->installEventFilter(this);
  loop.exec(QEventLoop::AllEvents);
  qApp->removeEventFilter(this);
  quit_ = nullptr;
  waiting_ = false;
  if (onWaiting_) onWaiting_(false);
  hide();
  if (end != WaitEnd::TimedOut) return end;
  // Bytes that came before the time ran out count, whichever of the two the
  // loop happened to deliver first (a busy window may take a while to get to
  // either): a quiet line must really have been quiet.
  if (readable_now(fd)) return WaitEnd::Readable;
  // The timer counts whole milliseconds: what is left of the wait, if
  // anything, is waited out without the loop.
  if (Clock::now() < purpose.until) return poll_readable(fd, purpose.until);
  return end;
}

void WindowWaiter::stop() {
  if (!quit_) return;
  stopped_ = true;
  quit_();
}

void WindowWaiter::show(const WaitPurpose& purpose) {
  auto* bar = element<QLabel>(window_, element_key::kStatusBar);
  if (!bar) return;
  shown_ = true;
  barText_ = bar->text();
  barToolTip_ = bar->toolTip();
  bar->setText(text(purpose));
  bar->setToolTip(l_text("wait whole"));
  if (stopButton_) {
    stopButton_->setToolTip(l_text("wait whole"));
    stopButton_->show();
  }
  QApplication::setOverrideCursor(Qt::BusyCursor);
}

void WindowWaiter::hide() {
  if (!shown_) return;
  shown_ = false;
  QApplication::restoreOverrideCursor();
  if (stopButton_) stopButton_->hide();
  if (auto* bar = element<QLabel>(window_, element_key::kStatusBar)) {
    bar->setText(barText_);
    bar->setToolTip(barToolTip_);
  }
}

QString WindowWaiter::text(const WaitPurpose& purpose) const {
  const QString left = QString::number(seconds_left(purpose.until));
  const QString baud = QString::number(purpose.baudRate);
  switch (purpose.kind) {
    case WaitPurpose::Kind::Answer:
      return l_text("wait answer").arg(operation_, QString::number(purpose.slave), baud, left);
    case WaitPurpose::Kind::QuietLine:
      return l_text("wait quiet").arg(operation_, QString::number(purpose.slave), baud, left);
    case WaitPurpose::Kind::Close:
      return l_text("wait close").arg(operation_, baud, left);
  }
  return {};
}

bool WindowWaiter::eventFilter(QObject* watched, QEvent* event) {
  if (!is_input(event->type())) return false;
  // The window system's events reach the widgets through their window; the
  // widgets are filtered one by one.
  if (watched->isWindowType()) return false;
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    stop();
    return true;
  }
  if (stopButton_ && watched == stopButton_.data()) {
    const QEvent::Type type = event->type();
    return !(type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
             type == QEvent::MouseMove);
  }
  return true;
}

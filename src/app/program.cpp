#include "app/program.h"

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>

#include "app/dispatch.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/connection.h"
#include "app/handlers/log_view_handlers.h"
#include "app/handlers/report_handlers.h"
#include "app/handlers/trend_handlers.h"
#include "app/main_window.h"
#include "language_dicts.h"
#include "windows/report_window.h"
#include "windows/trend_window.h"

namespace {

// The window's close control, its Exit button and the context menu's Exit,
// and a log view's Close: the sending window closes.
bool closes_its_window(const Event& event) {
  return event.windowClosed || event.name == element_key::kExit ||
         event.name == element_key::kClose;
}

// The menu's exit entry: its name holds the entry's key.
bool is_exit_entry(const Event& event) { return event.name.contains(element_key::kExitEntry); }

}  // namespace

Program::Program() = default;

Program::~Program() {
  delete trendwindow_.data();
  if (reportSession_) delete reportSession_->window.data();
  delete logwindow_.data();
}

TrendWindow* Program::trendwindow() const { return static_cast<TrendWindow*>(trendwindow_.data()); }

void Program::setTrendwindow(TrendWindow* window) { trendwindow_ = window; }

void Program::setReportSession(std::unique_ptr<ReportSession> session) {
  reportSession_ = std::move(session);
}

void Program::startUp() {
  // The program's constants are compile-time data (app/program_constants.h,
  // device/register_map.h); so are the menu and choice tables. The language
  // is the stored choice, Russian unless the operator chose another.
  state_.settings = store_.load();
  select_language(state_.settings.language.toStdString());
  state_.comlist = update_port();

  const SettingsValues& s = state_.settings;
  mainwindow_ = std::make_unique<MainWindow>(
      queue_, MainWindowInit{state_.comlist, s.comport, s.baudRate, s.mbaddress,
                             state_.baudRatelist, s.language});
  mainwindow_->show();
  show_tooltips_as_plain_text();
  // A change of the address or the port box makes the values read before it
  // stale at once, without waiting for the next event.
  if (auto* address = element<QSpinBox>(mainwindow_.get(), element_key::kAddressBox))
    QObject::connect(address, &QSpinBox::valueChanged, address,
                     [this] { refresh_field_looks(*this); });
  if (auto* port = element<QComboBox>(mainwindow_.get(), element_key::kPortBox))
    QObject::connect(port, &QComboBox::currentTextChanged, port,
                     [this] { refresh_field_looks(*this); });
  refresh_field_looks(*this);

  logwindow_ = nullptr;
  logview(*this);
}

int Program::run() {
  while (!finished_) {
    // Let the windows repaint and take input between passes; wait only
    // when nothing is queued.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (queue_.empty()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      continue;
    }
    if (auto event = takeNext()) dispatch(std::move(*event));
  }
  return 0;
}

bool Program::dispatchPending() {
  // Called while a handler runs (from inside a modal dialog's own loop), it
  // leaves the queue alone: dispatch() would only put each event back.
  while (!dispatching_ && !finished_ && !queue_.empty())
    if (auto event = takeNext()) dispatch(std::move(*event));
  return !finished_;
}

void Program::dispatch(Event event) {
  // A handler runs to its end before the next event is taken: an event
  // taken while one runs, a modal dialog's own loop included, goes back to
  // the head of the queue. After the end nothing is dispatched.
  if (dispatching_ || finished_) {
    queue_.pushFront(std::move(event));
    return;
  }
  dispatching_ = true;
  event.values = element_values(event.window);
  // Closing comes first, then the menu's exit entry, then the handlers: a
  // name that holds the exit entry's key only ever exits.
  if (closes_its_window(event)) {
    closeSendingWindow(event);
  } else if (is_exit_entry(event)) {
    // The menu bar belongs to the main window; the posted Exit closes it on
    // a later pass with the values the boxes show then.
    queue_.post(event.window, element_key::kExit);
  } else {
    dispatch_to_handler(*this, event);
  }
  if (!finished_) {
    refresh_field_looks(*this);
    stop_trend_unless_connected(*this);
  }
  dispatching_ = false;
}

// The next event of the loop. Once an exit path's event has arrived, the
// reads that Read All posted and that have not run yet are dropped: they
// change nothing on the meter, and against a silent meter each would hold the
// exit back by a whole response timeout. The program then ends after at most
// the request in progress, with the settings stored as on every exit.
std::optional<Event> Program::takeNext() {
  if (queue_.holds([this](const Event& event) { return isExitPath(event); }))
    queue_.dropFollowUps();
  return queue_.take();
}

// The events that end the program: the main window's Exit (its button and
// the context menu's entry), its close control and the menu's exit entry.
bool Program::isExitPath(const Event& event) const {
  if (!event.window || event.window != mainwindow_.get()) return false;
  return closes_its_window(event) || is_exit_entry(event);
}

// The log view window is closed and forgotten; the main window is closed,
// the settings are stored and the program ends.
void Program::closeSendingWindow(const Event& event) {
  QWidget* window = event.window;
  if (!window) return;
  close_window(window);
  if (window == logwindow_) {
    logwindow_ = nullptr;
    return;
  }
  if (window == mainwindow_.get()) {
    if (TrendWindow* trend = trendwindow()) trend->stop();
    stop_report_run(*this);
    save_settings(event);
    finished_ = true;
  }
}

void Program::save_settings(const Event& event) {
  store_.save_settings(
      ExitValues{event.value(element_key::kPortBox), event.value(element_key::kBaudBox),
                 event.value(element_key::kAddressBox)},
      state_.settings.mbtimeout);
}

#include "app/program.h"

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>

#include "app/dispatch.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/connection.h"
#include "app/handlers/failure_report.h"
#include "app/handlers/log_view_handlers.h"
#include "app/handlers/report_handlers.h"
#include "app/handlers/rs485_choice.h"
#include "app/handlers/trend_handlers.h"
#include "app/main_window.h"
#include "app/toolkit_translations.h"
#include "app/wait_operation.h"
#include "app/warning.h"
#include "language_dicts.h"
#include "link/console.h"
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
  // The port may still close after the windows have gone: without them.
  state_.link.setWaiter(nullptr);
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
  if (!load_toolkit_translations(state_.settings.language))
    warn("the toolkit's translations for " + state_.settings.language +
         " were not found; its dialogs stay English");
  state_.comlist = update_port();

  const SettingsValues& s = state_.settings;
  mainwindow_ = std::make_unique<MainWindow>(
      queue_, MainWindowInit{state_.comlist, s.comport, s.baudRate, s.mbaddress,
                             state_.baudRatelist, s.language});
  show_rs485_mode(mainwindow_.get(), s.rs485mode);
  mainwindow_->show();
  waiter_.setWindow(mainwindow_.get());
  waiter_.setOnWaiting([this](bool on) { queue_.setWaiting(on); });
  state_.link.setWaiter(&waiter_);
  show_tooltips_as_plain_text();
  // A change of the address or the port box makes the values read before it
  // stale at once, without waiting for the next event.
  if (auto* address = element<QSpinBox>(mainwindow_.get(), element_key::kAddressBox))
    QObject::connect(address, &QSpinBox::valueChanged, address,
                     [this] { refresh_field_looks(*this); });
  if (auto* port = element<QComboBox>(mainwindow_.get(), element_key::kPortBox))
    QObject::connect(port, &QComboBox::currentTextChanged, port,
                     [this] { refresh_field_looks(*this); });
  follow_typed_text(*this);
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
  // Events that came while a handler of this call waited for the line (a
  // window's timer, the window system) are left for the next call: against
  // a meter that does not answer, a trend's timer would otherwise keep
  // posting and this call would never end.
  while (!dispatching_ && !finished_ && !queue_.empty() && !queue_.frontCameDuringWait())
    if (auto event = takeNext()) dispatch(std::move(*event));
  if (!dispatching_) queue_.forgetWhichCameDuringWait();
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
  waiter_.setOperation(wait_operation(event, state_.connectstatus()));
  state_.requestTimedOut = false;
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
  // A wait the operator stopped ends the reads Read All posted as well; a
  // read of Read All that got no answer at all ends the rest of them.
  if (waiter_.takeStopped())
    queue_.dropFollowUps();
  else if (event.followUp && state_.requestTimedOut && !finished_)
    giveUpReadAll(event);
  if (!finished_) {
    refresh_field_looks(*this);
    stop_trend_unless_connected(*this);
  }
  dispatching_ = false;
}

// The next event of the loop. Once an exit path's event or a press of
// Disconnect has arrived, the reads that Read All posted and that have not
// run yet are dropped: they change nothing on the meter, and against a
// silent meter each would hold the operator back by a whole response
// timeout. The program then ends or disconnects after at most the request in
// progress, with the settings stored as on every exit.
std::optional<Event> Program::takeNext() {
  if (queue_.holds([this](const Event& event) { return dropsQueuedReads(event); }))
    queue_.dropFollowUps();
  return queue_.take();
}

bool Program::dropsQueuedReads(const Event& event) const {
  if (isExitPath(event)) return true;
  return event.window == mainwindow_.get() && event.name == element_key::kConnectButton &&
         state_.connectstatus();
}

// A meter that does not answer one read of Read All will not answer the
// others at this address and rate: each would cost a response timeout and a
// quiet time. The rest is skipped, and the operator is pointed at the search.
void Program::giveUpReadAll(const Event& event) {
  if (queue_.dropFollowUps() == 0) return;
  const QString slave = QString::number(event.value(element_key::kAddressBox).toInt());
  const QString baud = QString::number(state_.link.port().settings().baudRate);
  console_line("Read All stopped: no answer from slave " + slave.toStdString() + " at " +
               baud.toStdString() + " baud");
  const QString readAll = l_text("Read All");
  const QString menu = l_text("File");
  const QString entry = l_text("find_meter");
  show_failure(*this, {l_text("read all silent").arg(slave, baud, readAll, menu, entry),
                       l_text("read all silent whole").arg(slave, baud, readAll, menu, entry)});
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
  if (window == mainwindow_.get() && state_.connectstatus()) {
    // The port is given back while the window still shows the wait for a
    // quiet line (at most a response timeout; Stop ends it).
    waiter_.setOperation(l_text("wait exit"));
    state_.link.closeMaster();
    (void)state_.link.disconnect();
  }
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

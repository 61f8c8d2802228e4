#pragma once
// The program: its state, start-up, the event loop and the dispatch chain.
// One thread runs all of it; a handler runs to its end before the next event
// is taken.

#include <QPointer>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/event_queue.h"
#include "app/field_freshness.h"
#include "app/port_link.h"
#include "app/settings_store.h"
#include "app/window_waiter.h"
#include "device/meter_baud_rates.h"

class MainWindow;
class TrendWindow;
struct ReportSession;

struct ProgramState {
  SettingsValues settings;
  QStringList comlist;
  const QList<int> baudRatelist{kMeterBaudRates.begin(), kMeterBaudRates.end()};
  // The serial port and the latest Modbus master on it.
  PortLink link;

  // Status bar 1 while it shows a failure: the failure's short text and
  // what the bar showed before it, which the next successful request puts
  // back. None while no failure is shown.
  struct ShownFailure {
    QString text;
    QString before;
  };
  std::optional<ShownFailure> shownFailure;

  // Counts the connections made in this run, so that a value read over an
  // earlier one is told apart from one read over the connection open now.
  int connectionNumber = 0;
  // The port box's text at the latest connection.
  QString connectedPort;
  // The last read of each field that shows a meter value, by element key.
  QMap<QString, FieldReading> readings;
  // The first value of each parameter read over the connection numbered
  // `firstReadsConnection`, by slave: a commissioning report's as found when
  // no parameter file is given.
  int firstReadsConnection = 0;
  QMap<int, std::array<std::optional<std::uint16_t>, 4>> firstParameterReads;

  // A request of the handler under way got no answer at all (a timeout).
  bool requestTimedOut = false;

  // Connected: the port is open.
  bool connectstatus() const { return link.isOpen(); }
};

class Program {
 public:
  Program();
  ~Program();

  // Start-up: language, settings, port scan, main window, log view.
  void startUp();
  // Runs the loop until an exit path closes the main window.
  int run();
  // Dispatches every queued event without waiting for new ones, as the loop
  // would (for tests and benchmarks that drive the program). Returns false
  // once the program has ended.
  bool dispatchPending();
  // One pass of the loop for an event taken from the queue.
  void dispatch(Event event);

  bool finished() const { return finished_; }
  ProgramState& state() { return state_; }
  EventQueue& queue() { return queue_; }
  SettingsStore& store() { return store_; }
  MainWindow* mainwindow() const { return mainwindow_.get(); }
  QWidget* logwindow() const { return logwindow_; }
  void setLogwindow(QWidget* window) { logwindow_ = window; }
  // The open trend window, or none.
  TrendWindow* trendwindow() const;
  void setTrendwindow(TrendWindow* window);
  // The commissioning report made last in this run, or none.
  ReportSession* reportSession() const { return reportSession_.get(); }
  void setReportSession(std::unique_ptr<ReportSession> session);

 private:
  std::optional<Event> takeNext();
  bool isExitPath(const Event& event) const;
  void closeSendingWindow(const Event& event);
  void save_settings(const Event& event);
  bool dropsQueuedReads(const Event& event) const;
  void giveUpReadAll(const Event& event);

  ProgramState state_;
  SettingsStore store_;
  EventQueue queue_;
  std::unique_ptr<MainWindow> mainwindow_;
  QPointer<QWidget> logwindow_;
  QPointer<QWidget> trendwindow_;
  // Shows the line's waits and lets the operator stop them.
  WindowWaiter waiter_;
  std::unique_ptr<ReportSession> reportSession_;
  bool finished_ = false;
  bool dispatching_ = false;
};

using Handler = void (*)(Program&, const Event&);

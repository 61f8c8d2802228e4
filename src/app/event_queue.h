#pragma once
// The program's own first-in first-out queue of events. Widgets only put
// events in; the loop takes them out one per pass and reads the sending
// window's element values at that moment.

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>

class QCloseEvent;

// The values of a window's input elements by element key.
using ElementValues = QMap<QString, QVariant>;

struct Event {
  QPointer<QWidget> window;  // the sending window
  QString name;              // empty for the window-closed event
  bool windowClosed = false;
  ElementValues values;  // read when the event is dispatched
  // Posted by a handler as the rest of its own work (the reads of Read All),
  // not by the operator.
  bool followUp = false;
  // Posted while a handler waited for the line (by a window's timer or the
  // window system), see Program::dispatchPending().
  bool duringWait = false;

  // The delivered value of the element with this key. A key that the
  // sending window has no input element for gives an invalid value and a
  // warning on standard error.
  QVariant value(const QString& key) const;
};

class EventQueue {
 public:
  void post(QWidget* window, const QString& name);
  void postWindowClosed(QWidget* window);
  // An event a handler posts as the rest of its own work: the reads of Read
  // All, which change nothing on the meter.
  void postFollowUp(QWidget* window, const QString& name);
  // Drops the follow-up events that wait in the queue; returns how many.
  std::size_t dropFollowUps();
  bool holds(const std::function<bool(const Event&)>& test) const;
  bool empty() const { return events_.empty(); }
  std::size_t size() const { return events_.size(); }
  std::optional<Event> take();
  // Puts an event back at the head (one taken while a handler ran).
  void pushFront(Event event) { events_.push_front(std::move(event)); }
  // While on, the events posted are marked as posted during a wait.
  void setWaiting(bool on) { waiting_ = on; }
  bool frontCameDuringWait() const { return !events_.empty() && events_.front().duringWait; }
  void forgetWhichCameDuringWait();

 private:
  Event& add(Event event);

  std::deque<Event> events_;
  bool waiting_ = false;
};

// Windows of the loop do not close by their close control: it posts the
// window-closed event, and the loop closes the window with close_window()
// once it has read the window's values (the main window's boxes, which
// save_settings stores).
void close_window(QWidget* window);

// For a window's closeEvent(): accepts the close that close_window() asked
// for, and turns any other into the window-closed event.
void defer_close_to_loop(QWidget* window, QCloseEvent* event, EventQueue& queue);

/*
 * Queues events in posting order and settles whether a window's close goes ahead. The post
 * functions all go through add(), which stamps the current waiting state on the event, and take()
 * moves the oldest one out. Closing takes two steps linked by a window property: an unmarked close
 * becomes a queued event, and close_window() sets the mark that lets the next one through.
 */
#include "app/event_queue.h"

#include <QCloseEvent>
#include <algorithm>

#include "app/warning.h"

QVariant Event::value(const QString& key) const {
  const auto found = values.constFind(key);
  if (found != values.constEnd()) return *found;
  // The QPointer turns null once the sending window is destroyed.
  const QString sender = window ? "window '" + window->objectName() + "'" : "a closed window";
  warn("the event '" + name + "' from " + sender + " delivered no value for '" + key + "'");
  return {};
}

Event& EventQueue::add(Event event) {
  // pushFront() bypasses this, so an event put back keeps its first mark.
  event.duringWait = waiting_;
  return events_.emplace_back(std::move(event));
}

void EventQueue::post(QWidget* window, const QString& name) { add(Event{window, name, false, {}}); }

void EventQueue::postWindowClosed(QWidget* window) { add(Event{window, QString(), true, {}}); }

void EventQueue::postFollowUp(QWidget* window, const QString& name) {
  add(Event{window, name, false, {}, true});
}

void EventQueue::forgetWhichCameDuringWait() {
  for (Event& event : events_) event.duringWait = false;
}

std::size_t EventQueue::dropFollowUps() {
  return std::erase_if(events_, [](const Event& event) { return event.followUp; });
}

bool EventQueue::holds(const std::function<bool(const Event&)>& test) const {
  return std::any_of(events_.begin(), events_.end(), test);
}

std::optional<Event> EventQueue::take() {
  if (events_.empty()) return std::nullopt;
  Event event = std::move(events_.front());
  events_.pop_front();
  return event;
}

namespace {

constexpr char kClosingByLoop[] = "closingByLoop";

}  // namespace

void close_window(QWidget* window) {
  if (!window) return;
  // Must be set before close(), which runs the window's closeEvent() at once.
  window->setProperty(kClosingByLoop, true);
  window->close();
}

void defer_close_to_loop(QWidget* window, QCloseEvent* event, EventQueue& queue) {
  if (window->property(kClosingByLoop).toBool()) {
    event->accept();
    return;
  }
  event->ignore();
  queue.postWindowClosed(window);
}

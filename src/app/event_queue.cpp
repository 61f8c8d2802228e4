#include "app/event_queue.h"

void EventQueue::post(QWidget* window, const QString& name) {
  events_.push_back(Event{window, name, false, {}});
}

void EventQueue::post_window_closed(QWidget* window) {
  events_.push_back(Event{window, QString(), true, {}});
}

std::optional<Event> EventQueue::take() {
  if (events_.empty()) return std::nullopt;
  Event event = std::move(events_.front());
  events_.pop_front();
  return event;
}

void close_window(QWidget* window) {
  if (!window) return;
  window->setProperty("closingByLoop", true);
  window->close();
}

bool closing_by_loop(const QWidget* window) {
  return window && window->property("closingByLoop").toBool();
}

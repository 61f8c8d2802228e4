#pragma once
// The commissioning report's window: while the measurement runs, its
// progress and Stop; then the report's preview, Save PDF and Print. It only
// shows what it is given; its timer posts the sample event into the
// program's queue, so that each sample is read between the operator's
// events, as the trend's are, and its buttons post their events.

#include <QString>
#include <QWidget>

#include "app/event_queue.h"

class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;

class ReportWindow : public QWidget {
 public:
  explicit ReportWindow(EventQueue& queue);

  // Posts a sample event now and then one each `milliseconds`, until stop().
  void startRun(int milliseconds);
  void stop();
  bool running() const;
  void showProgress(const QString& text);
  // The finished report: its page in the preview, with Save and Print.
  void showReport(const QString& html, const QString& status);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  EventQueue& queue_;
  QTimer* timer_ = nullptr;
  QLabel* progress_ = nullptr;
  QTextEdit* preview_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* print_ = nullptr;
};

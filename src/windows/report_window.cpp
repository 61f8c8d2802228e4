/*
 * Shows a report run in two phases: first progress while a timer posts sample events, then the
 * finished page with saving and printing enabled. The window does no work on a click; buttons and
 * timer post named events to the shared queue, and whoever handles them calls back through
 * showProgress(), stop() and showReport().
 */
#include "windows/report_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/program_constants.h"
#include "report/report_document.h"

namespace key = element_key;

ReportWindow::ReportWindow(EventQueue& queue) : queue_(queue) {
  setObjectName(window_name::kReportWindow);
  setWindowTitle(l_text("report title"));
  setWindowIcon(program_icon());
  // Closing destroys the window, so it must be created with new, and a plain pointer to it dangles
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);

  progress_ = new QLabel;
  progress_->setObjectName(key::kReportProgress);
  // The page is shown by a document that loads nothing (no image, no file).
  preview_ = new QTextEdit;
  preview_->setObjectName(key::kReportPreview);
  preview_->setReadOnly(true);
  preview_->setMinimumSize(560, 560);

  const auto button = [this](const char* name, const char* textKey) {
    auto* made = new QPushButton(l_text(textKey));
    made->setObjectName(name);
    made->setAutoDefault(false);
    // The button's object name is also the name of its event, so changing the key changes both.
    const QString event = name;
    connect(made, &QPushButton::clicked, this, [this, event] { queue_.post(this, event); });
    return made;
  };
  stop_ = button(key::kReportStopButton, "report stop");
  save_ = button(key::kReportSaveButton, "report save");
  print_ = button(key::kReportPrintButton, "report print");
  save_->setEnabled(false);
  print_->setEnabled(false);
  auto* controls = new QHBoxLayout;
  controls->addWidget(progress_, 1);
  controls->addWidget(stop_);
  controls->addWidget(save_);
  controls->addWidget(print_);
  auto* column = new QVBoxLayout(this);
  column->addLayout(controls);
  column->addWidget(preview_, 1);

  timer_ = new QTimer(this);
  // At most one sample waits in the queue: a modal dialog or a slow meter
  // holds the loop back, and the samples missed meanwhile are not made up.
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!queue_.holds([](const Event& e) { return e.name == key::kReportSample; }))
      queue_.post(this, key::kReportSample);
  });
}

// The first sample is posted at once, since the timer fires only after a full interval.
void ReportWindow::startRun(int milliseconds) {
  timer_->start(milliseconds);
  queue_.post(this, key::kReportSample);
}

// Takes nothing out of the queue: a sample posted earlier can still arrive after this.
void ReportWindow::stop() {
  timer_->stop();
  stop_->setEnabled(false);
}

bool ReportWindow::running() const { return timer_->isActive(); }

void ReportWindow::showProgress(const QString& text) { progress_->setText(text); }

void ReportWindow::showReport(const QString& html, const QString& status) {
  // Ends the sampling first, so that no new sample is posted once the report stands.
  stop();
  progress_->setText(status);
  auto* page = new ReportDocument(html, preview_);
  preview_->setDocument(page);
  save_->setEnabled(true);
  print_->setEnabled(true);
}

void ReportWindow::closeEvent(QCloseEvent* event) {
  defer_close_to_loop(this, event, queue_);
  // A close that is not accepted yet leaves the timer running, and the run goes on.
  if (event->isAccepted()) timer_->stop();
}

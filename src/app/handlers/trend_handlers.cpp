#include "app/handlers/trend_handlers.h"

#include <QSaveFile>
#include <QSpinBox>

#include "app/console_error.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/failure_report.h"
#include "app/handlers/handler_guard.h"
#include "app/main_window.h"
#include "link/console.h"
#include "windows/file_dialog.h"
#include "windows/log_view.h"
#include "windows/trend_window.h"

namespace key = element_key;

namespace {

// The trend window that sent the event, if it is the program's.
TrendWindow* sending_trend(Program& program, const Event& event) {
  TrendWindow* trend = program.trendwindow();
  return trend && event.window == trend ? trend : nullptr;
}

void say_not_connected(Program& program) {
  show_failure(program, {l_text("trend not connected"), l_text("trend not connected")});
}

}  // namespace

void on_trend(Program& program, const Event&) {
  if (TrendWindow* open = program.trendwindow()) {
    open->raise();
    open->activateWindow();
    return;
  }
  if (!program.state().connectstatus()) return say_not_connected(program);
  auto* trend = new TrendWindow(program.queue());
  trend->show();
  place_beside(trend, program.mainwindow());
  program.setTrendwindow(trend);
}

void on_trend_start(Program& program, const Event& event) {
  TrendWindow* trend = sending_trend(program, event);
  if (!trend) return;
  if (!program.state().connectstatus()) return say_not_connected(program);
  trend->start(trend->chosenInterval());
}

void on_trend_stop(Program& program, const Event& event) {
  if (TrendWindow* trend = sending_trend(program, event)) trend->stop();
}

void on_trend_sample(Program& program, const Event& event) {
  TrendWindow* trend = sending_trend(program, event);
  // A sample posted before a Stop arrives after it: it is not taken.
  if (!trend || !trend->running()) return;
  ProgramState& state = program.state();
  if (!state.connectstatus()) return trend->stop();
  const int slave = element<QSpinBox>(program.mainwindow(), key::kAddressBox)->value();
  Meter meter(state.link.master(), slave, state.settings.writeenable);
  TrendSample sample{QDateTime::currentDateTimeUtc(), std::nullopt, QString()};
  const auto measured = meter.readMeasurements();
  if (measured)
    sample.values = measured.value();
  else
    sample.failure = qtext(window_failure_text(measured.failure()));
  trend->addSample(std::move(sample));
}

void on_trend_export(Program& program, const Event& event) {
  TrendWindow* trend = sending_trend(program, event);
  if (!trend) return;
  const QString proposed =
      "flowtool-trend-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".csv";
  const auto path =
      ask_save_path(trend, l_text("trend export title"), proposed, l_text("trend export filter"));
  if (!path) return;
  QSaveFile file(*path);
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.write(trend_csv(trend->samples()).toUtf8()) >= 0 && file.commit();
  if (!written) {
    const QString why = file.errorString();
    console_error(("the trend could not be saved to " + *path + ": " + why).toStdString());
    return show_failure(program, {l_text("trend export failed"),
                                  l_text("trend export failed whole").arg(*path, why)});
  }
  set_element_text(program.mainwindow(), key::kStatusBar, l_text("trend exported").arg(*path));
}

void stop_trend_unless_connected(Program& program) {
  if (TrendWindow* trend = program.trendwindow(); trend && !program.state().connectstatus())
    trend->stop();
}

#include "app/handlers/log_view_handlers.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QSaveFile>

#include "app/console_error.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/failure_report.h"
#include "app/main_window.h"
#include "link/console.h"
#include "windows/file_dialog.h"
#include "windows/log_view.h"

void logview(Program& program) {
  if (!program.state().settings.logviewmode) return;
  QWidget* window = logview_window(program.queue());
  place_beside(window, program.mainwindow());
  program.setLogwindow(window);
}

void on_clear(Program& program, const Event& event) {
  if (!program.state().settings.logviewmode) return;
  // Only the log view window has an output area; the main window's context
  // menu delivers "Clear" too, and empties nothing.
  if (!event.window || event.window != program.logwindow()) return;
  if (auto* area = element<QPlainTextEdit>(event.window, element_key::kOutputArea)) area->clear();
}

void on_log_save(Program& program, const Event& event) {
  if (!event.window || event.window != program.logwindow()) return;
  const QStringList lines = log_view_lines(event.window);
  const QString proposed =
      "flowtool-log-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".txt";
  const auto path =
      ask_save_path(event.window, l_text("log save title"), proposed, l_text("log save filter"));
  if (!path) return;
  // Written to a temporary file and renamed over the target at the end, so a
  // failure leaves no half-written file behind.
  QSaveFile file(*path);
  bool written = file.open(QIODevice::WriteOnly);
  for (const QString& line : lines) {
    if (!written) break;
    written = file.write((line + '\n').toUtf8()) >= 0;
  }
  if (written) written = file.commit();
  QWidget* window = program.mainwindow();
  if (!written) {
    const QString why = file.errorString();
    console_error(("the log could not be saved to " + *path + ": " + why).toStdString());
    return show_failure(
        program, {l_text("log save failed"), l_text("log save failed whole").arg(*path, why)});
  }
  set_element_text(window, element_key::kStatusBar, l_text("log saved").arg(*path));
}

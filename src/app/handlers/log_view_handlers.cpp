#include "app/handlers/log_view_handlers.h"

#include <QPlainTextEdit>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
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

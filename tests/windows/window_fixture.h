#pragma once
// The real program started on the test's own settings store, for the tests of
// the windows that it opens.

#include <QtGlobal>

#include "program_driver.h"
#include "settings_fixture.h"

// The offscreen platform warns each time a window's size limits change;
// under the test framework those warnings land on standard output, and so in
// the log view window. Other messages pass on as before.
inline void drop_size_hint_warnings() {
  static QtMessageHandler previous = nullptr;
  previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.contains("does not support propagateSizeHints")) return;
        if (previous) previous(type, context, text);
      });
}

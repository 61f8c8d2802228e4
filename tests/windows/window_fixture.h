#pragma once
// The real program started on the test's own settings store, for the tests of
// the windows that it opens.

#include <QSettings>
#include <QVariantMap>
#include <memory>

#include "app/program.h"
#include "program_driver.h"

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

// Empties the store, puts `stored` into it and starts the program on it.
inline std::unique_ptr<Program> start_program(const QVariantMap& stored = {}) {
  clear_settings_store();
  {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Korvant", "KLS Ondrix");
    for (auto it = stored.begin(); it != stored.end(); ++it) store.setValue(it.key(), it.value());
    store.sync();
  }
  auto program = std::make_unique<Program>();
  program->start_up();
  return program;
}

// The store as a later start would read it.
inline QVariant stored_value(const QString& key) {
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Korvant", "KLS Ondrix");
  return store.value(key);
}

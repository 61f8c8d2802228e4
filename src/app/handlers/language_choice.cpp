/*
 * Takes the language code out of the menu event's name, stores it, then updates the settings in
 * memory, the menu ticks and the status bar.
 */
#include "app/handlers/language_choice.h"

#include <QAction>
#include <QMenuBar>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/menus.h"
#include "language_dicts.h"

void on_language(Program& program, const Event& event) {
  // The text after the key, up to the first underscore: "en_x" gives "en".
  const QString code = event.name.section(element_key::kLanguageEntry, 1).section('_', 0, 0);
  if (!lang_dicts.contains(code.toStdString())) return;
  // Written only here, when the operator chooses: a store without the key
  // keeps starting in Russian.
  if (!program.store().writeThrough(setting::kLanguage.key, code)) return;
  // Reached only after the store accepted the code, so a failed write leaves settings and ticks
  // unchanged.
  program.state().settings.language = code;
  MainWindow* window = program.mainwindow();
  for (const char* each : {"ru", "en"})
    if (auto* action = window->menuBar()->findChild<QAction*>(language_entry_key(each)))
      action->setChecked(code == each);
  set_element_text(
      window, element_key::kStatusBar,
      l_text("language chosen").arg(l_text(("language " + code).toUtf8().constData())));
}

/*
 * Stores the operator's choice of RS-485 mode and keeps the menu ticks in step with it. The store
 * is written first; only then do the running settings, the menu and the status bar follow.
 */
#include "app/handlers/rs485_choice.h"

#include <QAction>
#include <QMenuBar>
#include <string>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/menus.h"
#include "link/rs485_direction.h"

void on_rs485_mode(Program& program, const Event& event) {
  // Takes the word between the entry prefix and the next underscore: the prefix followed by abc_7
  // gives abc.
  const QString mode = event.name.section(element_key::kRs485Entry, 1).section('_', 0, 0);
  if (!rs485_mode_named(mode.toStdString())) return;
  // Written only here, when the operator chooses: a store without the key
  // keeps the adapter's own switching.
  if (!program.store().writeThrough(setting::kRs485mode.key, mode)) return;
  program.state().settings.rs485mode = mode;
  MainWindow* window = program.mainwindow();
  show_rs485_mode(window, mode);
  set_element_text(window, element_key::kStatusBar,
                   l_text("rs485 chosen").arg(l_text(("rs485 " + mode).toUtf8().constData())));
}

void show_rs485_mode(MainWindow* window, const QString& mode) {
  for (const Rs485ModeWord& word : kRs485ModeWords) {
    auto* action = window->menuBar()->findChild<QAction*>(rs485_entry_key(word.name));
    if (!action) continue;
    action->setCheckable(true);
    // Setting every entry also clears the former tick.
    action->setChecked(mode == word.name);
  }
}

#pragma once
// Drives the real program the way the operator and the event loop do: a
// widget is found by its element key, clicked or filled in, and the queued
// events are then dispatched.

#include <QString>
#include <QVariantMap>
#include <memory>

#include "app/program.h"

class QWidget;

// Empties the test's own settings store (the test's XDG_CONFIG_HOME).
void clear_settings_store();

// Empties the store, puts `stored` into it and starts the program on it.
std::unique_ptr<Program> start_program(const QVariantMap& stored = {});

// Clicks the button with this element key in the main window and dispatches.
void press(Program& program, const QString& key);
// Chooses the menu-bar entry with this event key (element_key::kSettingsEntry
// and the like) and dispatches, as the entry's action does.
void choose_menu_entry(Program& program, const char* entryKey);
// Picks a name in the read-only port box, as the operator would after a
// scan that listed it (the simulated meter's pseudo-terminal never is).
void choose_port(Program& program, const QString& name);
// Sets an element's text as the operator would type or choose it.
void type_into(Program& program, const QString& key, const QString& text);
QString text_of(Program& program, const QString& key);

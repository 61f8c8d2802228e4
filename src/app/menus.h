#pragma once
// The menu bar and the context menu as data.

#include <QString>
#include <QStringList>
#include <vector>

struct MenuDef {
  QString title;
  // "text::key", "---" for a separator, or "text::" for a line that is only
  // a note (shown, never chosen).
  QStringList entries;
  std::vector<MenuDef> submenus;  // below the entries
};

// The entries of a menu and of its submenus.
QStringList all_entries(const MenuDef& menu);

// The language menu's entries, by language code.
QString language_entry_key(const QString& code);

// The RS-485 menu's entries, by the mode's name ("rts-up").
QString rs485_entry_key(const QString& mode);

// Built from the active language table.
std::vector<MenuDef> menu_def();

// Fixed texts; each entry delivers its own text as the event's name.
const QStringList& right_click_menu();

// The text shown for an entry definition ("Параметры::_key_properties_" shows
// "Параметры").
QString menu_entry_text(const QString& definition);

#pragma once
// The menu bar and the context menu as data.

#include <QString>
#include <QStringList>
#include <vector>

struct MenuDef {
  QString title;
  QStringList entries;  // "text::key", or "---" for a separator
};

// Built from the active language table.
std::vector<MenuDef> menu_def();

// Fixed texts; each entry delivers its own text as the event's name.
const QStringList& right_click_menu();

// The text shown for an entry definition ("Параметры::_key_properties_" shows
// "Параметры").
QString menu_entry_text(const QString& definition);

#include "app/elements.h"
#include "app/menus.h"


std::vector<MenuDef> menu_def() {
  return {
      {l_text("File"), {l_text("Properties") + "::_key_properties_", "---", l_text("Exit") + "::_exit_"}},
      {l_text("Settings"), {l_text("Settings") + "::_key_settings_"}},
      {l_text("Help"), {l_text("About...") + "::_key_about_"}},
  };
}

const QStringList& right_click_menu() {
  static const QStringList entries = {"Clear", "Paste", "About...", "Exit"};
  return entries;
}

QString menu_entry_text(const QString& definition) {
  return definition.section("::", 0, 0);
}

#include "app/menus.h"

#include "language_dicts.h"

namespace {
QString t(const char* key) { return QString::fromStdString(l()[key]); }
}  // namespace

std::vector<MenuDef> menu_def() {
  return {
      {t("File"), {t("Properties") + "::_key_properties_", "---", t("Exit") + "::_exit_"}},
      {t("Settings"), {t("Settings") + "::_key_settings_"}},
      {t("Help"), {t("About...") + "::_key_about_"}},
  };
}

const QStringList& right_click_menu() {
  static const QStringList entries = {"Clear", "Paste", "About...", "Exit"};
  return entries;
}

QString menu_entry_text(const QString& definition) {
  return definition.section("::", 0, 0);
}

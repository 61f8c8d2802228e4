#include "app/menus.h"

#include "app/element_keys.h"
#include "app/elements.h"

namespace {

// An entry's definition: its text, "::" and its event key.
QString entry(const char* textKey, const char* eventKey) {
  return l_text(textKey) + "::" + eventKey;
}

}  // namespace

std::vector<MenuDef> menu_def() {
  return {
      {l_text("File"),
       {entry("Properties", element_key::kPropertiesEntry), "---",
        entry("Exit", element_key::kExitEntry)}},
      {l_text("Settings"), {entry("Settings", element_key::kSettingsEntry)}},
      {l_text("Help"), {entry("About...", element_key::kAboutEntry)}},
  };
}

const QStringList& right_click_menu() {
  static const QStringList entries = {element_key::kClear, "Paste", "About...", element_key::kExit};
  return entries;
}

QString menu_entry_text(const QString& definition) { return definition.section("::", 0, 0); }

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
  // Each language is named in its own words, in both tables.
  const MenuDef language{l_text("language"),
                         {l_text("language ru") + "::" + language_entry_key("ru"),
                          l_text("language en") + "::" + language_entry_key("en"), "---",
                          l_text("language next start") + "::"},
                         {}};
  return {
      // The commissioning tools stand between Properties and Exit, so the
      // menu bar keeps its three menus and Exit stays last.
      {l_text("File"),
       {entry("Properties", element_key::kPropertiesEntry), "---",
        entry("find_meter", element_key::kFindMeterEntry),
        entry("save_parameters", element_key::kSaveParametersEntry),
        entry("compare_parameters", element_key::kCompareParametersEntry),
        entry("restore_parameters", element_key::kRestoreParametersEntry),
        entry("trend", element_key::kTrendEntry), entry("report", element_key::kReportEntry), "---",
        entry("Exit", element_key::kExitEntry)},
       {}},
      {l_text("Settings"), {entry("Settings", element_key::kSettingsEntry)}, {language}},
      {l_text("Help"), {entry("About...", element_key::kAboutEntry)}, {}},
  };
}

QStringList all_entries(const MenuDef& menu) {
  QStringList entries = menu.entries;
  for (const MenuDef& submenu : menu.submenus) entries << all_entries(submenu);
  return entries;
}

QString language_entry_key(const QString& code) { return element_key::kLanguageEntry + code + "_"; }

const QStringList& right_click_menu() {
  static const QStringList entries = {element_key::kClear, "Paste", "About...", element_key::kExit};
  return entries;
}

QString menu_entry_text(const QString& definition) { return definition.section("::", 0, 0); }

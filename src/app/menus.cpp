#include "app/menus.h"

#include "app/element_keys.h"
#include "app/elements.h"
#include "link/rs485_direction.h"

#include <string>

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
  // How the port drives an RS-485 transceiver, for the next connection.
  MenuDef rs485{l_text("rs485"), {}, {}};
  for (const Rs485ModeWord& word : kRs485ModeWords)
    rs485.entries << l_text((std::string("rs485 ") + word.name).c_str()) +
                         "::" + rs485_entry_key(word.name);
  rs485.entries << "---" << l_text("rs485 next connection") + "::";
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
      {l_text("Settings"), {entry("Settings", element_key::kSettingsEntry)}, {language, rs485}},
      {l_text("Help"), {entry("About...", element_key::kAboutEntry)}, {}},
  };
}

QStringList all_entries(const MenuDef& menu) {
  QStringList entries = menu.entries;
  for (const MenuDef& submenu : menu.submenus) entries << all_entries(submenu);
  return entries;
}

QString language_entry_key(const QString& code) { return element_key::kLanguageEntry + code + "_"; }

QString rs485_entry_key(const QString& mode) { return element_key::kRs485Entry + mode + "_"; }

const QStringList& right_click_menu() {
  static const QStringList entries = {element_key::kClear, "Paste", "About...", element_key::kExit};
  return entries;
}

QString menu_entry_text(const QString& definition) { return definition.section("::", 0, 0); }

/*
 * Loads and saves the per-user settings through one QSettings object. On loading, each table entry
 * is flattened to a row and checked by its type; an unusable value is reported on the console and
 * replaced by its default in memory, while the store keeps what it held. Language and RS-485 mode
 * then get a second check against the names the program knows. Saving goes key by key, each synced
 * before the next, so a failure leaves the earlier keys stored and the later ones untouched.
 */
#include "app/settings_store.h"

#include <array>
#include <string>

#include "app/console_error.h"
#include "language_dicts.h"
#include "link/console.h"
#include "link/quoted.h"
#include "link/whole_number.h"

namespace {

// One row of the table with its default as a stored value.
struct SettingRow {
  QString key;
  SettingType type;
  QVariant defaultValue;
  int min;
  int max;
  bool secret;
};

// Puts the typed default into a QVariant, so that one read_row serves the bool, int and text
// settings alike.
template <typename T>
SettingRow row_of(const Setting<T>& setting) {
  return {QString::fromLatin1(setting.key),
          setting.type,
          QVariant(setting.defaultValue),
          setting.min,
          setting.max,
          setting.secret};
}

// A native bool is taken directly. A settings file hands back text, so "TRUE" or " 1 " count as
// well, while "yes" or an empty text gives none.
std::optional<bool> as_switch(const QVariant& value) {
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  const QString text = value.toString().trimmed().toLower();
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  return std::nullopt;
}

// Goes through text, so a stored number and its written form are checked alike. The range is
// checked before the cast to int: with 1 to 99, a stored 100 gives none.
std::optional<int> as_whole_number(const QVariant& value, int min, int max) {
  const auto number = whole_number(value.toString().toStdString());
  if (!number || *number < min || *number > max) return std::nullopt;
  return static_cast<int>(*number);
}

// For a secret row the line leaves out both the stored value and the default, naming only the key
// and what was expected.
void report_fallback(const SettingRow& row, const QVariant& stored, const std::string& expected) {
  std::string line = "settings: " + row.key.toStdString();
  if (!row.secret) line += " holds " + quoted(stored.toString().toStdString());
  line += ", not " + expected + "; using the default";
  if (!row.secret) line += " " + row.defaultValue.toString().toStdString();
  console_line(line);
}

// The stored value of a row after its check, or its default.
QVariant read_row(const QSettings& settings, const SettingRow& row) {
  if (!settings.contains(row.key)) return row.defaultValue;
  const QVariant stored = settings.value(row.key);
  switch (row.type) {
    case SettingType::Switch:
      // Tests whether a value was recognised, not whether it is true: a stored "false" is returned
      // as false without a report.
      if (auto value = as_switch(stored)) return *value;
      report_fallback(row, stored, "true or false");
      return row.defaultValue;
    case SettingType::WholeNumber:
      if (auto value = as_whole_number(stored, row.min, row.max)) return *value;
      report_fallback(
          row, stored,
          "a whole number from " + std::to_string(row.min) + " to " + std::to_string(row.max));
      return row.defaultValue;
    case SettingType::Text:
      // A key that is present but holds no value reads as an empty text, not as the default.
      if (!stored.isValid() || stored.isNull()) return QString();
      if (stored.canConvert<QString>()) return stored.toString();
      report_fallback(row, stored, "a text");
      return row.defaultValue;
    case SettingType::AsStored:
      return stored;
  }
  return row.defaultValue;
}

QString store_failure_text(const QSettings& settings) {
  const QString file = settings.fileName();
  if (settings.status() == QSettings::FormatError)
    return "the settings store is not in a readable format: " + file;
  return "the settings store cannot be written: " + file;
}

}  // namespace

// Copies from a freshly made object, so the framing follows the settings table; all other settings
// keep their values.
void SettingsValues::resetFraming() {
  const SettingsValues defaults;
  serstopbits = defaults.serstopbits;
  serbytesize = defaults.serbytesize;
  serparity = defaults.serparity;
  serxonxoff = defaults.serxonxoff;
}

std::unique_ptr<QSettings> open_settings_file() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     kSettingsOrganization, kSettingsApplication);
}

SettingsStore::SettingsStore() : settings_(open_settings_file()) {}

SettingsValues SettingsStore::load() {
  if (settings_->status() == QSettings::FormatError)
    console_line("settings: " + settings_->fileName().toStdString() +
                 " could not be read; the defaults are used");
  auto read = [this](const auto& setting) { return read_row(*settings_, row_of(setting)); };
  SettingsValues v;
  v.logviewmode = read(setting::kLogviewmode).toBool();
  v.comport = read(setting::kComport).toString();
  v.baudRate = read(setting::kBaudRate).toString();
  v.mbaddress = read(setting::kMbaddress).toInt();
  v.mbtimeout = read(setting::kMbtimeout).toInt();
  v.serstopbits = read(setting::kSerstopbits);
  v.serbytesize = read(setting::kSerbytesize);
  v.serparity = read(setting::kSerparity);
  v.serxonxoff = read(setting::kSerxonxoff);
  // A stored value has passed the table's range of 0 to 0xFFFF, so the cast cuts nothing off.
  v.writeenable = static_cast<std::uint16_t>(read(setting::kWriteenable).toInt());
  v.language = read(setting::kLanguage).toString();
  // A Text row accepts any text, so an unknown language code passes read_row and is caught only
  // here.
  if (!lang_dicts.contains(v.language.toStdString())) {
    report_fallback(row_of(setting::kLanguage), v.language, "ru or en");
    v.language = setting::kLanguage.defaultValue;
  }
  v.trendcsv = read(setting::kTrendcsv).toString();
  v.rs485mode = read(setting::kRs485mode).toString();
  if (!rs485_mode_named(v.rs485mode.toStdString())) {
    report_fallback(row_of(setting::kRs485mode), v.rs485mode, rs485_mode_names());
    v.rs485mode = setting::kRs485mode.defaultValue;
  }
  return v;
}

bool SettingsStore::writeThrough(const char* key, const QVariant& value) {
  settings_->setValue(key, value);
  // Forces the write out now, so that the status read next covers it; setValue itself returns no
  // result.
  settings_->sync();
  if (settings_->status() == QSettings::NoError) return true;
  console_error(store_failure_text(*settings_).toStdString());
  return false;
}

void SettingsStore::save_settings(const ExitValues& values, int mbtimeout) {
  const std::array<std::pair<const char*, QVariant>, 4> writes = {{
      {setting::kComport.key, values.comport},
      {setting::kBaudRate.key, values.baudRate},
      {setting::kMbaddress.key, values.mbaddress},
      {setting::kMbtimeout.key, mbtimeout},
  }};
  for (const auto& [key, value] : writes) {
    // Stops before an invalid value reaches the store. If the baud rate is missing, the port is
    // already saved, but address and timeout keep their old values.
    if (!value.isValid()) {
      console_error(std::string("no value for ") + key + " was delivered at exit");
      return;
    }
    if (!writeThrough(key, value)) return;
  }
}

#include "app/settings_store.h"

#include <array>
#include <string>

#include "device/register_map.h"
#include "link/console.h"
#include "link/whole_number.h"

namespace {

// How a stored value is checked when it is read back.
enum class Kind {
  Switch,       // truth value
  Text,         // any text
  WholeNumber,  // whole number within [min, max]
  AsStored,     // taken as stored; checked by its user
};

struct SettingRow {
  const QString& key;
  QVariant defaultValue;
  Kind kind;
  int min = 0;
  int max = 0;
  bool secret = false;  // never echoed to the console
};

// The ten keys, their defaults and checks. -writeenable- is read only: the
// program never writes it.
const std::array<SettingRow, 10>& settings_table() {
  static const std::array<SettingRow, 10> rows = {{
      {settings_key::logviewmode, false, Kind::Switch},
      {settings_key::comport, QString(), Kind::Text},
      {settings_key::baudRate, QString("19200"), Kind::Text},
      {settings_key::mbaddress, 1, Kind::WholeNumber, 1, 99},
      {settings_key::mbtimeout, 5, Kind::WholeNumber, 1, 10},
      {settings_key::serstopbits, 1, Kind::AsStored},
      {settings_key::serbytesize, 8, Kind::AsStored},
      {settings_key::serparity, QString("N"), Kind::AsStored},
      {settings_key::serxonxoff, 0, Kind::AsStored},
      {settings_key::writeenable, int(PROGRAMM_WRITE_ENABLE), Kind::WholeNumber, 0, 65535, true},
  }};
  return rows;
}

const SettingRow& row_of(const QString& key) {
  for (const auto& row : settings_table())
    if (row.key == key) return row;
  return settings_table().front();  // unreachable: every caller names a row
}

std::optional<bool> as_switch(const QVariant& value) {
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  const QString text = value.toString().trimmed().toLower();
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  return std::nullopt;
}

std::optional<int> as_whole_number(const QVariant& value, int min, int max) {
  const auto number = whole_number(value.toString().toStdString());
  if (!number || *number < min || *number > max) return std::nullopt;
  return static_cast<int>(*number);
}

void report_fallback(const SettingRow& row, const QVariant& stored, const std::string& expected) {
  std::string line = "settings: " + row.key.toStdString();
  if (!row.secret) line += " holds '" + stored.toString().toStdString() + "'";
  line += ", not " + expected + "; using the default";
  if (!row.secret) line += " " + row.defaultValue.toString().toStdString();
  console_line(line);
}

// The stored value of a row after its check, or its default.
QVariant read_row(const QSettings& settings, const SettingRow& row) {
  if (!settings.contains(row.key)) return row.defaultValue;
  const QVariant stored = settings.value(row.key);
  switch (row.kind) {
    case Kind::Switch:
      if (auto value = as_switch(stored)) return *value;
      report_fallback(row, stored, "true or false");
      return row.defaultValue;
    case Kind::WholeNumber:
      if (auto value = as_whole_number(stored, row.min, row.max)) return *value;
      report_fallback(
          row, stored,
          "a whole number from " + std::to_string(row.min) + " to " + std::to_string(row.max));
      return row.defaultValue;
    case Kind::Text:
      if (!stored.isValid() || stored.isNull()) return QString();
      if (stored.canConvert<QString>()) return stored.toString();
      report_fallback(row, stored, "a text");
      return row.defaultValue;
    case Kind::AsStored:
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

SettingsValues::SettingsValues() : writeenable(PROGRAMM_WRITE_ENABLE) {}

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
  auto read = [this](const QString& key) { return read_row(*settings_, row_of(key)); };
  SettingsValues v;
  v.logviewmode = read(settings_key::logviewmode).toBool();
  v.comport = read(settings_key::comport).toString();
  v.baudRate = read(settings_key::baudRate).toString();
  v.mbaddress = read(settings_key::mbaddress).toInt();
  v.mbtimeout = read(settings_key::mbtimeout).toInt();
  v.serstopbits = read(settings_key::serstopbits);
  v.serbytesize = read(settings_key::serbytesize);
  v.serparity = read(settings_key::serparity);
  v.serxonxoff = read(settings_key::serxonxoff);
  v.writeenable = static_cast<std::uint16_t>(read(settings_key::writeenable).toInt());
  return v;
}

bool SettingsStore::writeThrough(const QString& key, const QVariant& value) {
  settings_->setValue(key, value);
  settings_->sync();
  if (settings_->status() == QSettings::NoError) return true;
  console_error(store_failure_text(*settings_).toStdString());
  return false;
}

void SettingsStore::save_settings(const ExitValues& values, int mbtimeout) {
  const std::array<std::pair<const QString&, QVariant>, 4> writes = {{
      {settings_key::comport, values.comport},
      {settings_key::baudRate, values.baudRate},
      {settings_key::mbaddress, values.mbaddress},
      {settings_key::mbtimeout, mbtimeout},
  }};
  for (const auto& [key, value] : writes) {
    if (!value.isValid()) {
      console_error("no value for " + key.toStdString() + " was delivered at exit");
      return;
    }
    if (!writeThrough(key, value)) return;
  }
}

#pragma once
// The per-user settings store: the settings variables that its table
// (settings_table.h) feeds, their loading and the saving at exit.

#include <QSettings>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

#include "app/settings_table.h"

// The settings variables, as loaded at start-up and changed by the dialogs.
// Their defaults are the table's.
struct SettingsValues {
  bool logviewmode = setting::kLogviewmode.defaultValue;
  QString comport = setting::kComport.defaultValue;  // empty: no port stored
  QString baudRate = setting::kBaudRate.defaultValue;
  int mbaddress = setting::kMbaddress.defaultValue;
  int mbtimeout = setting::kMbtimeout.defaultValue;
  // The framing is loaded as stored and checked when the port is opened.
  QVariant serstopbits = setting::kSerstopbits.defaultValue;
  QVariant serbytesize = setting::kSerbytesize.defaultValue;
  QVariant serparity = setting::kSerparity.defaultValue;
  QVariant serxonxoff = setting::kSerxonxoff.defaultValue;
  // The meter's write-enable code; read, never stored.
  std::uint16_t writeenable = static_cast<std::uint16_t>(setting::kWriteenable.defaultValue);
  // The language code the windows take at start-up: "ru" or "en".
  QString language = setting::kLanguage.defaultValue;
  // The trend export's CSV style as stored; read by the trend's handlers.
  QString trendcsv = setting::kTrendcsv.defaultValue;
  // The RS-485 direction's name (rs485_direction.h), for the next connection.
  QString rs485mode = setting::kRs485mode.defaultValue;

  // The line framing back to its defaults: 1 stop bit, 8 data bits, parity
  // "N" and no software flow control.
  void resetFraming();
};

// Where the store lives: Qt makes the per-user file
// ~/.config/Korvant/KLS Ondrix.conf of the organisation and application name.
inline const QString kSettingsOrganization = "Korvant";
inline const QString kSettingsApplication = "KLS Ondrix";

// The per-user store file, opened for the store itself and for tests and
// benchmarks that prepare or inspect it.
std::unique_ptr<QSettings> open_settings_file();

// What the main window delivers at exit for save_settings.
struct ExitValues {
  QVariant comport;
  QVariant baudRate;
  QVariant mbaddress;
};

class SettingsStore {
 public:
  SettingsStore();

  // Reads every key; a key the store does not hold reads as its default. A
  // value that cannot be used (edited by hand) falls back to its default with
  // one console line. Nothing is written.
  SettingsValues load();

  // Stores port, baud rate and address as delivered, then mbtimeout. The
  // first failure ends the sequence with one "Ошибка: <text>" line.
  void save_settings(const ExitValues& values, int mbtimeout);

  // Writes one key through at once; false (and one console line) on failure.
  bool writeThrough(const char* key, const QVariant& value);

  QString fileName() const { return settings_->fileName(); }

 private:
  std::unique_ptr<QSettings> settings_;
};

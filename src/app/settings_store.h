#pragma once
// The per-user settings store: one table of keys with their defaults, the
// settings variables they feed, and the saving at exit.

#include <QSettings>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

// The settings variables, as loaded at start-up and changed by the dialogs.
struct SettingsValues {
  bool logviewmode = false;
  QString comport;             // empty: no port stored
  QString baudRate = "19200";  // a number of the baud list, or a typed text
  int mbaddress = 1;
  int mbtimeout = 5;
  // The framing is loaded as stored and checked when the port is opened.
  QVariant serstopbits = 1;
  QVariant serbytesize = 8;
  QVariant serparity = "N";
  QVariant serxonxoff = 0;
  std::uint16_t writeenable;  // the meter's write-enable code; read, never stored
  SettingsValues();

  // The line framing back to its defaults: 1 stop bit, 8 data bits, parity
  // "N" and no software flow control.
  void resetFraming();
};

namespace settings_key {
inline const QString logviewmode = "-logviewmode-";
inline const QString comport = "-comport-";
inline const QString baudRate = "-baudRate-";
inline const QString mbaddress = "-mbaddress-";
inline const QString mbtimeout = "-mbtimeout-";
inline const QString serstopbits = "-serstopbits-";
inline const QString serbytesize = "-serbytesize-";
inline const QString serparity = "-serparity-";
inline const QString serxonxoff = "-serxonxoff-";
inline const QString writeenable = "-writeenable-";
}  // namespace settings_key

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
  bool writeThrough(const QString& key, const QVariant& value);

  QString fileName() const { return settings_->fileName(); }

 private:
  std::unique_ptr<QSettings> settings_;
};

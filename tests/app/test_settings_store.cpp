// The settings store: defaults for missing keys, values edited by hand,
// saving at exit and a store that cannot be written.
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/settings_store.h"
#include "app/settings_table.h"
#include "console_capture.h"
#include "documented_registers.h"
#include "program_driver.h"
#include "settings_fixture.h"

// Puts raw values into the settings store, loads them through SettingsStore and compares the
// fields it returns, then goes the other way and checks what a save leaves behind. raw_store()
// reaches the keys without SettingsStore, so a test can seed a bad value or see that a key is
// absent. ConsoleCapture has to exist before the load or save whose error lines are counted. The
// store outlasts a test function, so it is emptied before each one.
class TestSettingsStore : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls init() before each data row too, so a row of hand_edited_values finds no key
  // from the row before it.
  void init() { clear_settings_store(); }

  void empty_store_gives_defaults_and_writes_nothing() {
    ConsoleCapture console;
    SettingsStore store;
    const SettingsValues v = store.load();
    QCOMPARE(v.logviewmode, false);
    QCOMPARE(v.comport, QString());
    QCOMPARE(v.baudRate, QString("19200"));
    QCOMPARE(v.mbaddress, 1);
    QCOMPARE(v.mbtimeout, 5);
    QCOMPARE(v.serstopbits.toInt(), 1);
    QCOMPARE(v.serbytesize.toInt(), 8);
    QCOMPARE(v.serparity.toString(), QString("N"));
    QCOMPARE(v.serxonxoff.toInt(), 0);
    QCOMPARE(v.writeenable, documented::kWriteEnableCode);
    QVERIFY(console.lines().isEmpty());
    // A load that wrote its defaults back would fail here: a missing key has to stay missing.
    QVERIFY(raw_store()->allKeys().isEmpty());
  }

  // The one place where the keys are spelled out: stores written by earlier
  // versions, the demo script and hand-edited files depend on these texts, so
  // a key renamed in the table must fail here. Every other test uses the names.
  void stored_keys_keep_their_spelling() {
    using namespace setting;
    // The lists are compared position by position, so a new key goes into both at the same place.
    const QStringList keys = {kLogviewmode.key, kComport.key,     kBaudRate.key,    kMbaddress.key,
                              kMbtimeout.key,   kSerstopbits.key, kSerbytesize.key, kSerparity.key,
                              kSerxonxoff.key,  kWriteenable.key, kLanguage.key,    kRs485mode.key};
    QCOMPARE(keys, (QStringList{"-logviewmode-", "-comport-", "-baudRate-", "-mbaddress-",
                                "-mbtimeout-", "-serstopbits-", "-serbytesize-", "-serparity-",
                                "-serxonxoff-", "-writeenable-", "-language-", "-rs485mode-"}));
  }

  // Each row gives the key, the raw value put under it, the field to look at, that field as text
  // and whether the load prints a line. The column names must match the QFETCH names below.
  void hand_edited_values_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("reported");
    QTest::newRow("timeout not a number")
        << setting::kMbtimeout.key << QVariant("abc") << "mbtimeout"
        << "5" << true;
    // Zero is a valid number but not a valid timeout, so the default 5 replaces it and the load
    // reports it.
    QTest::newRow("timeout zero") << setting::kMbtimeout.key << QVariant(0) << "mbtimeout"
                                  << "5" << true;
    QTest::newRow("timeout huge") << setting::kMbtimeout.key << QVariant(100000) << "mbtimeout"
                                  << "5" << true;
    // A fraction is not cut to 2: the whole value is refused and 5 is used.
    QTest::newRow("timeout fraction") << setting::kMbtimeout.key << QVariant("2.5") << "mbtimeout"
                                      << "5" << true;
    QTest::newRow("timeout in range") << setting::kMbtimeout.key << QVariant(10) << "mbtimeout"
                                      << "10" << false;
    // 150 gives the default 1; it is not pulled down to an upper limit.
    QTest::newRow("address out of range") << setting::kMbaddress.key << QVariant(150) << "mbaddress"
                                          << "1" << true;
    QTest::newRow("address stored") << setting::kMbaddress.key << QVariant(42) << "mbaddress"
                                    << "42" << false;
    QTest::newRow("switch garbled")
        << setting::kLogviewmode.key << QVariant("maybe") << "logviewmode"
        << "false" << true;
    QTest::newRow("switch on") << setting::kLogviewmode.key << QVariant(true) << "logviewmode"
                               << "true" << false;
    // The baud rate is free text at this level, so even a text that is no number is kept without a
    // report.
    QTest::newRow("typed baud text kept")
        << setting::kBaudRate.key << QVariant("12345abc") << "baudRate"
        << "12345abc" << false;
    // Framing values pass through a load unchecked and unreported, as does the parity below.
    QTest::newRow("framing as stored")
        << setting::kSerbytesize.key << QVariant("9") << "serbytesize"
        << "9" << false;
    QTest::newRow("parity as stored") << setting::kSerparity.key << QVariant("X") << "serparity"
                                      << "X" << false;
    QTest::newRow("write enable override")
        << setting::kWriteenable.key << QVariant(4660) << "writeenable"
        << "4660" << false;
    // 70000 is above 65535, the largest 16-bit number; the documented code takes its place and a
    // line is printed.
    QTest::newRow("write enable garbled")
        << setting::kWriteenable.key << QVariant(70000) << "writeenable"
        << QString::number(documented::kWriteEnableCode) << true;
    QTest::newRow("rs485 mode unknown")
        << setting::kRs485mode.key << QVariant("auto") << "rs485mode"
        << "off" << true;
    QTest::newRow("rs485 mode stored")
        << setting::kRs485mode.key << QVariant("rts-down") << "rs485mode"
        << "rts-down" << false;
  }

  // Only the row's key is in the store, so the other fields hold silent defaults and a printed
  // line can come only from the value under test.
  void hand_edited_values() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QFETCH(bool, reported);
    raw_store()->setValue(key, stored);
    ConsoleCapture console;
    const SettingsValues v = SettingsStore().load();
    // Every field is turned into text so that one string column serves all types. A row naming a
    // field that is not listed here would compare against an empty string.
    const QMap<QString, QString> fields = {
        {"mbtimeout", QString::number(v.mbtimeout)},
        {"mbaddress", QString::number(v.mbaddress)},
        {"logviewmode", v.logviewmode ? "true" : "false"},
        {"baudRate", v.baudRate},
        {"serbytesize", v.serbytesize.toString()},
        {"serparity", v.serparity.toString()},
        {"writeenable", QString::number(v.writeenable)},
        {"rs485mode", v.rs485mode},
    };
    QCOMPARE(fields.value(field), expected);
    const QStringList lines = console.lines();
    // The count is checked first: a failed QCOMPARE leaves the function, so lines[0] below is
    // never read from an empty list.
    QCOMPARE(lines.size(), reported ? 1 : 0);
    if (reported) {
      QVERIFY(lines[0].contains(key));
      // The write-enable code, good or bad, never reaches the console.
      if (key == setting::kWriteenable.key) QVERIFY(!lines[0].contains(stored.toString()));
    }
  }

  void save_stores_the_delivered_values_in_order() {
    SettingsStore store;
    ConsoleCapture console;
    store.save_settings(ExitValues{QString("/dev/ttyUSB3"), QString("57600"), 17}, 7);
    QVERIFY(console.lines().isEmpty());
    // A second SettingsStore reads the values back, so they have really gone through the store and
    // not just stayed in the first object.
    const SettingsValues v = SettingsStore().load();
    QCOMPARE(v.comport, QString("/dev/ttyUSB3"));
    QCOMPARE(v.baudRate, QString("57600"));
    QCOMPARE(v.mbaddress, 17);
    QCOMPARE(v.mbtimeout, 7);
    // The framing and write-enable keys are never written.
    QVERIFY(!raw_store()->contains(setting::kSerbytesize.key));
    QVERIFY(!raw_store()->contains(setting::kWriteenable.key));
  }

  // The port, the first value, is an invalid QVariant. The save stops there, so the good baud
  // rate, address and timeout are not stored either.
  void missing_value_stops_the_sequence_with_one_line() {
    SettingsStore store;
    ConsoleCapture console;
    store.save_settings(ExitValues{QVariant(), QString("57600"), 17}, 7);
    QCOMPARE(console.lines().size(), 1);
    QVERIFY(console.lines()[0].startsWith("Ошибка: "));
    QVERIFY(raw_store()->allKeys().isEmpty());
  }

  void unwritable_store_gives_one_line() {
    // CI runs as root, so permissions refuse nothing: put the store below a
    // regular file instead.
    QTemporaryDir dir;
    QFile blocker(dir.filePath("not-a-directory"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // setPath affects only QSettings objects created afterwards, so it comes before the
    // SettingsStore below. No directory can be made under a regular file, so the write has to
    // fail.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       blocker.fileName() + "/config");
    {
      SettingsStore store;
      ConsoleCapture console;
      store.save_settings(ExitValues{QString("/dev/ttyUSB0"), QString("9600"), 2}, 5);
      const QStringList lines = console.lines();
      QCOMPARE(lines.size(), 1);
      QVERIFY(lines[0].startsWith("Ошибка: "));
    }
    // The path holds for the whole process; put it back for the tests that run later.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  }
};

// No test here creates a widget, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"

// The parameter reads and writes and Read All against the simulated meter.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/field_freshness.h"
#include "app/main_window.h"
#include "app/settings_table.h"
#include "documented_registers.h"
#include "program_session.h"
#include "settings_fixture.h"

namespace key = element_key;

namespace {

// Write-enable code that the expected requests carry for a session with unchanged settings. Only
// write_enable_code_from_settings expects a different code, and it gives that code to both the
// meter and the settings.
constexpr int kCode = documented::kWriteEnableCode;

// Expected traffic of a write up to the value itself, both requests to slave 1. The enable has to
// come first, because request lists are compared in order. Rows where the meter refuses the value
// use this list alone: a refused write is not followed by a read-back.
QStringList enabled_write(int address, int value) {
  return {write_request(1, documented::kWriteEnable, kCode), write_request(1, address, value)};
}

// A confirmed write: the write enable, the value, and the read-back of what
// the meter holds.
QStringList written_and_read(int address, int value) {
  // The read-back asks for exactly one register, at the address just written.
  return enabled_write(address, value) << read_request(1, address, 1);
}

// Fields a parameter read may set, filled with a marker beforehand so that
// "left alone" can be told from "set".
const QStringList kParameterFields = {key::kKqField, key::kKfField, key::kDnBox, key::kFieldTypeBox,
                                      key::kFieldTypeFrequency};

// Sets the number directly on the widget instead of through session.type. QSpinBox clamps to its
// own range, so a value outside it would be changed without notice and the test would then expect
// the wrong slave address.
void set_spin(ProgramSession& session, const QString& key, int value) {
  element<QSpinBox>(session.program().mainwindow(), key)->setValue(value);
}

// Status bar 1 after a refused typed value: a short text that starts with
// the parameter's name, and the whole text, with the typed text quoted, in
// its tooltip.
void expect_refusal_shown(ProgramSession& session, const QString& name, const QString& typed) {
  // The QVERIFY2 macros here return from this helper only. A failure is still recorded against the
  // running test, but the caller goes on to its next check.
  const QString bar = session.text(key::kStatusBar);
  QVERIFY2(bar.startsWith(name), qPrintable(bar));
  const QString tip = element<QLabel>(session.program().mainwindow(), key::kStatusBar)->toolTip();
  QVERIFY2(tip.startsWith(name) && tip.contains("«" + typed + "»"), qPrintable(tip));
}

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills a table, and its namesake
// then runs once per row. Each run builds its own ProgramSession, so no meter register, field text
// or setting carries over to the next. The usual order is to prepare the inputs, press a button,
// collect the console with finishConsole(), and only then compare requests and widget texts.
// Console lines, requests and widgets are checked separately because a handler can get one right
// and another wrong.
class TestMeterParameters : public QObject {
  Q_OBJECT

 private slots:
  void coefficient_writes_data();
  void coefficient_writes();
  void written_coefficient_reads_back_exactly();
  void table_writes_data();
  void table_writes();
  void field_type_write_ignores_a_stale_choice();
  void parameter_reads_data();
  void parameter_reads();
  void write_the_meter_keeps_another_value_data();
  void write_the_meter_keeps_another_value();
  void write_whose_read_back_fails();
  void write_failures_data();
  void write_failures();
  void write_enable_code_from_settings();
  void address_box_at_each_press();
  void read_all();
  void read_all_takes_no_stale_answer();
  void exit_during_read_all_drops_the_reads_not_yet_run_data();
  void exit_during_read_all_drops_the_reads_not_yet_run();
  void write_not_confirmed_by_a_stale_echo();
};

// Rows for the two coefficient writes. The typed decimal times 10000, cut toward zero, is the
// register value, and 0 to 59999 is accepted. The console column starts with the typed text,
// followed by the scaled number if the text could be parsed. An empty requests column marks a
// refused row, and coefficient_writes chooses its status bar check by that; an accepted row needs
// its success text as the third console line.
void TestMeterParameters::coefficient_writes_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("console");
  QTest::addColumn<QStringList>("requests");
  QTest::addColumn<QString>("shown");  // the field afterwards

  const QString kq = key::kWriteKqButton, kf = key::kWriteKfButton;
  const QString kqField = key::kKqField, kfField = key::kKfField;
  // Scaled as the decimal typed, not through a binary double: 0.57 stores
  // 5700 and 1.005 stores 10050.
  QTest::newRow("kq 0.57 exact") << kq << kqField << "0.57"
                                 << QStringList{"0.57", "5700", "Write Kq", "[5700]"}
                                 << written_and_read(documented::kCoeffKq, 5700) << "0.57";
  // The double nearest to 1.005 lies slightly below it, so multiplying by 10000 in binary and
  // cutting would give 10049. Expecting 10050 catches a handler that goes back to floating point.
  QTest::newRow("kq 1.005 exact") << kq << kqField << "1.005"
                                  << QStringList{"1.005", "10050", "Write Kq", "[10050]"}
                                  << written_and_read(documented::kCoeffKq, 10050) << "1.005";
  // Zero is the lower end of the range and is written like any other value, not treated as a
  // missing one.
  QTest::newRow("kq 0") << kq << kqField << "0" << QStringList{"0", "0", "Write Kq", "[0]"}
                        << written_and_read(documented::kCoeffKq, 0) << "0";
  QTest::newRow("kq top of range")
      << kq << kqField << "5.9999" << QStringList{"5.9999", "59999", "Write Kq", "[59999]"}
      << written_and_read(documented::kCoeffKq, 59999) << "5.9999";
  // 5.99999 scales to 59999.9 and is cut to 59999. Rounding instead would give 60000, which is out
  // of range, so this row also tells cutting from rounding at the upper limit.
  QTest::newRow("kq cut toward zero")
      << kq << kqField << "5.99999" << QStringList{"5.99999", "59999", "Write Kq", "[59999]"}
      << written_and_read(documented::kCoeffKq, 59999) << "5.9999";
  // What the meter keeps of a value cut before writing, not the typed text.
  QTest::newRow("kq cut shows as written")
      << kq << kqField << "2.00007" << QStringList{"2.00007", "20000", "Write Kq", "[20000]"}
      << written_and_read(documented::kCoeffKq, 20000) << "2";
  // The range is checked after scaling: -0.00001 becomes -0.1, which is cut to 0 and accepted. The
  // field then shows the 0 read back, without the sign that was typed.
  QTest::newRow("kq tiny negative")
      << kq << kqField << "-0.00001" << QStringList{"-0.00001", "0", "Write Kq", "[0]"}
      << written_and_read(documented::kCoeffKq, 0) << "0";
  // Blanks around the number and an exponent are both accepted: 1.2e-1 is 0.12, stored as 1200.
  // The console repeats the typed text with its blanks, while the field ends up with the plain
  // decimal form.
  QTest::newRow("kq blanks and exponent")
      << kq << kqField << " 1.2e-1 " << QStringList{" 1.2e-1 ", "1200", "Write Kq", "[1200]"}
      << written_and_read(documented::kCoeffKq, 1200) << "0.12";
  // 60000 is the first value past the limit. The scaled number is still printed before the
  // refusal, and nothing is sent, not even the write enable.
  QTest::newRow("kq above range") << kq << kqField << "6"
                                  << QStringList{"6", "60000", "error number"} << QStringList{}
                                  << "6";
  // The smallest negative step that survives the cut: -0.0001 scales to exactly -1, unlike the
  // tiny negative above, which becomes 0.
  QTest::newRow("kq below range") << kq << kqField << "-0.0001"
                                  << QStringList{"-0.0001", "-1", "error number"} << QStringList{}
                                  << "-0.0001";
  // Text that cannot be parsed has no scaled value, so the error follows directly after the typed
  // text.
  QTest::newRow("kq not a number")
      << kq << kqField << "abc" << QStringList{"abc", "error number"} << QStringList{} << "abc";
  QTest::newRow("kq empty") << kq << kqField << "" << QStringList{"", "error number"}
                            << QStringList{} << "";
  QTest::newRow("kf 1.2345") << kf << kfField << "1.2345"
                             << QStringList{"1.2345", "12345", "Write Kf", "[12345]"}
                             << written_and_read(documented::kCoeffKf, 12345) << "1.2345";
  QTest::newRow("kf 0.57 exact") << kf << kfField << "0.57"
                                 << QStringList{"0.57", "5700", "Write Kf", "[5700]"}
                                 << written_and_read(documented::kCoeffKf, 5700) << "0.57";
  QTest::newRow("kf above range") << kf << kfField << "6"
                                  << QStringList{"6", "60000", "error number"} << QStringList{}
                                  << "6";
  // The two handlers word this case differently: Kq prints "error number" for text that is not a
  // number, Kf prints a line starting with "Ошибка: ". Out of range, both print "error number".
  // The expected lists have to keep that difference.
  QTest::newRow("kf not a number")
      << kf << kfField << "abc" << QStringList{"abc", "Ошибка: *"} << QStringList{} << "abc";
  // A comma is not taken as a decimal separator. The whole text is refused, rather than being read
  // as 1 up to the comma or as 15 without it.
  QTest::newRow("kf decimal comma")
      << kf << kfField << "1,5" << QStringList{"1,5", "Ошибка: *"} << QStringList{} << "1,5";
}

void TestMeterParameters::coefficient_writes() {
  QFETCH(QString, button);
  QFETCH(QString, field);
  QFETCH(QString, typed);
  QFETCH(QStringList, console);
  QFETCH(QStringList, requests);
  QFETCH(QString, shown);

  ProgramSession session;
  REQUIRE_READY(session);
  session.type(field, typed);
  // The marker shows that the text checked later in status bar 1 was put there by this press and
  // was not left from connecting.
  session.type(key::kStatusBar, "before");
  session.press(button);

  const QStringList lines = session.finishConsole();
  QVERIFY2(lines_match(lines, console), qPrintable(lines.join(" | ")));
  QCOMPARE(session.requests(), requests);
  // No expected requests means the value was refused before sending, so the bar must name the
  // parameter and its tooltip must quote the typed text. Otherwise the bar repeats the success
  // line, which is the third console entry after the typed text and the scaled number.
  if (requests.isEmpty())
    expect_refusal_shown(session, field == key::kKqField ? "Kq" : "Kf", typed);
  else
    QCOMPARE(session.text(key::kStatusBar), console[2]);
  // A confirmed write shows what the meter holds, as read back; a refused
  // one leaves the typed text.
  QCOMPARE(session.text(field), shown);
}

// Goes through both directions of the scaling in one session: 0.57 is written as 5700, and a
// separate read has to turn 5700 back into 0.57.
void TestMeterParameters::written_coefficient_reads_back_exactly() {
  ProgramSession session;
  REQUIRE_READY(session);
  session.type(key::kKqField, "0.57");
  session.press(key::kWriteKqButton);
  // Clearing the field removes the text that the write's own read-back left, so the 0.57 checked
  // below can only come from the read button.
  session.type(key::kKqField, "");
  session.press(key::kReadKqButton);

  // The first [5700] is the read-back belonging to the write, the second is the answer to the read
  // button.
  QCOMPARE(session.finishConsole(), (QStringList{"0.57", "5700", "Write Kq", "[5700]", "[5700]"}));
  QCOMPARE(session.text(key::kKqField), QString("0.57"));
}

// Rows for the two writes that choose from a table. The register gets the position of the chosen
// text, counted from 0: DN 3 is 0, 100 is 14 and 1200 is 30; Type1 is 0 and Type3 is 2. The
// frequency column is the text expected in the frequency field, which a DN write or a refused
// choice leaves empty.
void TestMeterParameters::table_writes_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QStringList>("console");
  QTest::addColumn<QStringList>("requests");
  QTest::addColumn<QString>("frequency");

  const QString dn = key::kWriteDnButton, ft = key::kWriteFieldTypeButton;
  QTest::newRow("dn 100") << dn << key::kDnBox << "100" << QStringList{"Write DN", "[14]"}
                          << written_and_read(documented::kDn, 14) << "";
  QTest::newRow("dn first") << dn << key::kDnBox << "3" << QStringList{"Write DN", "[0]"}
                            << written_and_read(documented::kDn, 0) << "";
  QTest::newRow("dn last") << dn << key::kDnBox << "1200" << QStringList{"Write DN", "[30]"}
                           << written_and_read(documented::kDn, 30) << "";
  // A text outside the table sends nothing, not even the write enable.
  QTest::newRow("dn typed 101") << dn << key::kDnBox << "101" << QStringList{"Ошибка: *"}
                                << QStringList{} << "";
  QTest::newRow("dn nothing chosen")
      << dn << key::kDnBox << "" << QStringList{"Ошибка: *"} << QStringList{} << "";
  // The table match needs the exact text: a trailing blank is enough to refuse it, although the Kq
  // field accepts blanks around its number.
  QTest::newRow("dn not whole text")
      << dn << key::kDnBox << "100 " << QStringList{"Ошибка: *"} << QStringList{} << "";
  // The frequency belongs to the chosen type and appears both in the console line and in its own
  // field, so a wrong pairing of type and frequency shows up in two places.
  QTest::newRow("field type Type3") << ft << key::kFieldTypeBox << "Type3"
                                    << QStringList{"Write Field Type: Type3 2.083 Hz", "[2]"}
                                    << written_and_read(documented::kFieldType, 2) << "2.083 Hz";
  QTest::newRow("field type Type1") << ft << key::kFieldTypeBox << "Type1"
                                    << QStringList{"Write Field Type: Type1 3.125 Hz", "[0]"}
                                    << written_and_read(documented::kFieldType, 0) << "3.125 Hz";
  QTest::newRow("field type typed")
      << ft << key::kFieldTypeBox << "Type9" << QStringList{"Ошибка: *"} << QStringList{} << "";
  QTest::newRow("field type nothing chosen")
      << ft << key::kFieldTypeBox << "" << QStringList{"Ошибка: *"} << QStringList{} << "";
}

void TestMeterParameters::table_writes() {
  QFETCH(QString, button);
  QFETCH(QString, box);
  QFETCH(QString, chosen);
  QFETCH(QStringList, console);
  QFETCH(QStringList, requests);
  QFETCH(QString, frequency);

  ProgramSession session;
  REQUIRE_READY(session);
  session.type(box, chosen);
  session.type(key::kStatusBar, "before");
  session.press(button);

  const QStringList lines = session.finishConsole();
  QVERIFY2(lines_match(lines, console), qPrintable(lines.join(" | ")));
  QCOMPARE(session.requests(), requests);
  // Status bar 1 uses a shorter text for the field type than the console line, which also carries
  // the type and its frequency. The expected text therefore cannot be taken from the console
  // column, as coefficient_writes does.
  const QString written = button == key::kWriteDnButton ? "Write DN" : "Write field_type";
  if (requests.isEmpty())
    expect_refusal_shown(session, button == key::kWriteDnButton ? "DN" : "Тип среды", chosen);
  else
    QCOMPARE(session.text(key::kStatusBar), written);
  QCOMPARE(session.text(key::kFieldTypeFrequency), frequency);
  QCOMPARE(session.text(box), chosen);
}

void TestMeterParameters::field_type_write_ignores_a_stale_choice() {
  ProgramSession session;
  REQUIRE_READY(session);
  // The operator picks Type2 and then types over it: the box keeps its old
  // index while its text is no longer one of its choices.
  auto* box = element<QComboBox>(session.program().mainwindow(), key::kFieldTypeBox);
  // Index 1 is Type2. Typing into the line edit changes only the text, so a handler that trusted
  // currentIndex() would write 1 to the meter for the text "Type2x".
  box->setCurrentIndex(1);
  QTest::keyClicks(box->lineEdit(), "x");
  // Confirms the starting point: if the key had replaced the text instead of being appended, the
  // test would no longer cover a leftover index.
  QCOMPARE(box->currentText(), QString("Type2x"));
  session.press(key::kWriteFieldTypeButton);

  const QStringList lines = session.finishConsole();
  QVERIFY2(lines_match(lines, {"Ошибка: *"}), qPrintable(lines.join(" | ")));
  QCOMPARE(session.requests(), QStringList{});
  QCOMPARE(session.text(key::kFieldTypeFrequency), QString());
}

// The changed column is a flat list of pairs, a field key followed by its expected text. An empty
// list means that the read must leave all the parameter fields alone.
void TestMeterParameters::parameter_reads_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("address");
  QTest::addColumn<int>("value");
  QTest::addColumn<QStringList>("console");
  // Expected texts of the parameter fields; the rest keep "typed".
  QTest::addColumn<QStringList>("changed");

  QTest::newRow("kq") << key::kReadKqButton << documented::kCoeffKq << 12345
                      << QStringList{"[12345]"} << QStringList{key::kKqField, "1.2345"};
  // The write limit of 59999 does not apply to reads: the largest 16-bit value is shown as 6.5535,
  // so the operator sees what the meter really holds.
  QTest::newRow("kq above the write range")
      << key::kReadKqButton << documented::kCoeffKq << 65535 << QStringList{"[65535]"}
      << QStringList{key::kKqField, "6.5535"};
  // Trailing zeros are dropped when a coefficient is shown: 10000 becomes "1", not "1.0000".
  QTest::newRow("kq whole") << key::kReadKqButton << documented::kCoeffKq << 10000
                            << QStringList{"[10000]"} << QStringList{key::kKqField, "1"};
  QTest::newRow("kf") << key::kReadKfButton << documented::kCoeffKf << 5000 << QStringList{"[5000]"}
                      << QStringList{key::kKfField, "0.5"};
  QTest::newRow("kf zero") << key::kReadKfButton << documented::kCoeffKf << 0 << QStringList{"[0]"}
                           << QStringList{key::kKfField, "0"};
  QTest::newRow("dn 100") << key::kReadDnButton << documented::kDn << 14 << QStringList{"[14]"}
                          << QStringList{key::kDnBox, "100"};
  QTest::newRow("dn last") << key::kReadDnButton << documented::kDn << 30 << QStringList{"[30]"}
                           << QStringList{key::kDnBox, "1200"};
  // 30 is the last table position, so 31 has no text. The raw value is printed first and then the
  // error, and the DN box keeps its earlier text.
  QTest::newRow("dn past the table") << key::kReadDnButton << documented::kDn << 31
                                     << QStringList{"[31]", "Ошибка: *"} << QStringList{};
  QTest::newRow("field type 1") << key::kReadFieldTypeButton << documented::kFieldType << 1
                                << QStringList{"[1]"}
                                << QStringList{key::kFieldTypeBox, "Type2",
                                               key::kFieldTypeFrequency, "2.500 Hz"};
  // A field type outside the table is handled differently from DN 31: the request is sent, but
  // neither the value nor an error reaches the console, and the type and frequency fields stay as
  // they were.
  QTest::newRow("field type 3 passed over")
      << key::kReadFieldTypeButton << documented::kFieldType << 3 << QStringList{} << QStringList{};
  QTest::newRow("field type 7 passed over")
      << key::kReadFieldTypeButton << documented::kFieldType << 7 << QStringList{} << QStringList{};
}

void TestMeterParameters::parameter_reads() {
  QFETCH(QString, button);
  QFETCH(int, address);
  QFETCH(int, value);
  QFETCH(QStringList, console);
  QFETCH(QStringList, changed);

  ProgramSession session(pins({{address, value}}));
  REQUIRE_READY(session);
  // Marks all the fields, not just the one being read, so a read that writes to the wrong field is
  // noticed too.
  for (const QString& field : kParameterFields) session.type(field, "typed");
  session.press(button);

  const QStringList lines = session.finishConsole();
  QVERIFY2(lines_match(lines, console), qPrintable(lines.join(" | ")));
  QCOMPARE(session.requests(), QStringList{read_request(1, address, 1)});
  for (const QString& field : kParameterFields) {
    // The expected text sits right after its key in the flat list. indexOf searches keys and texts
    // alike, so an expected text must not equal one of the field keys.
    const qsizetype at = changed.indexOf(field);
    QCOMPARE(session.text(field), at >= 0 ? changed[at + 1] : QString("typed"));
  }
}

// Rows where the read-back differs from what was sent. The meter arguments fix a register's
// starting value and make it ignore writes; their plain numbers must agree with the documented::
// addresses used in the requests column. In the Kq row 15000 is sent and 10000 comes back, so the
// box goes to 1 and the bar names both values, each with its raw number. "Write Kq" is still
// printed, because the write itself was acknowledged.
void TestMeterParameters::write_the_meter_keeps_another_value_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("meterArguments");
  QTest::addColumn<QStringList>("console");
  QTest::addColumn<QStringList>("requests");
  QTest::addColumn<QString>("shown");  // the meter's value, in the box afterwards
  QTest::addColumn<QString>("bar");

  // The meter acknowledges the write and keeps its value.
  QTest::newRow("kq") << key::kWriteKqButton << key::kKqField << "1.5"
                      << QStringList{"--set", "28=10000", "--ignore-writes@28"}
                      << QStringList{"1.5", "15000", "Write Kq", "[10000]", "Ошибка: *"}
                      << written_and_read(documented::kCoeffKq, 15000) << "1"
                      << "Коэффициент Kq: записано 1.5 (15000), в приборе 1 (10000)";
  // The message gives the value as sent, not as typed: 2.00007 was cut to 20000, so it says 2.
  QTest::newRow("kf") << key::kWriteKfButton << key::kKfField << "2.00007"
                      << QStringList{"--set", "31=5700", "--ignore-writes@31"}
                      << QStringList{"2.00007", "20000", "Write Kf", "[5700]", "Ошибка: *"}
                      << written_and_read(documented::kCoeffKf, 20000) << "0.57"
                      << "Коэффициент Kf: записано 2 (20000), в приборе 0.57 (5700)";
  QTest::newRow("dn") << key::kWriteDnButton << key::kDnBox << "100"
                      << QStringList{"--set", "3=5", "--ignore-writes@3"}
                      << QStringList{"Write DN", "[5]", "Ошибка: *"}
                      << written_and_read(documented::kDn, 14) << "10"
                      << "Условный диаметр: записано 100 (14), в приборе 10 (5)";
  // The frequency has to follow the meter as well: Type2 with 2.500 Hz was sent, but the meter
  // holds 0, so the frequency field must end up with 3.125 Hz for Type1.
  QTest::newRow("field type")
      << key::kWriteFieldTypeButton << key::kFieldTypeBox << "Type2"
      << QStringList{"--set", "26=0", "--ignore-writes@26"}
      << QStringList{"Write Field Type: Type2 2.500 Hz", "[0]", "Ошибка: *"}
      << written_and_read(documented::kFieldType, 1) << "Type1"
      << "Тип среды: записано Type2 2.500 Hz (1), в приборе Type1 3.125 Hz (0)";
}

void TestMeterParameters::write_the_meter_keeps_another_value() {
  QFETCH(QString, button);
  QFETCH(QString, box);
  QFETCH(QString, typed);
  QFETCH(QStringList, meterArguments);
  QFETCH(QStringList, console);
  QFETCH(QStringList, requests);
  QFETCH(QString, shown);
  QFETCH(QString, bar);

  ProgramSession session(meterArguments);
  REQUIRE_READY(session);
  session.type(box, typed);
  session.press(button);

  const QStringList lines = session.finishConsole();
  QVERIFY2(lines_match(lines, console), qPrintable(lines.join(" | ")));
  QCOMPARE(session.requests(), requests);
  QCOMPARE(session.text(key::kStatusBar), bar);
  // The box shows what the meter holds, as a current value.
  QCOMPARE(session.text(box), shown);
  // The mismatch is an error for the write, yet the value in the box was just read from the meter,
  // so it must not be drawn as an unsent edit.
  QCOMPARE(field_look(session.program(), box).look, FieldLook::Look::Fresh);
  if (box == key::kFieldTypeBox)
    QCOMPARE(session.text(key::kFieldTypeFrequency), QString("3.125 Hz"));
}

void TestMeterParameters::write_whose_read_back_fails() {
  // The meter takes the write and is gone before the read-back.
  ProgramSession session({"--hangup", "1@28"});
  REQUIRE_READY(session);
  session.type(key::kKqField, "1");
  session.press(key::kWriteKqButton);

  const QStringList lines = session.finishConsole();
  // "Write Kq" appears because the write was confirmed; the error after it belongs to the
  // read-back alone.
  QVERIFY2(lines_match(lines, {"1", "10000", "Write Kq", "Ошибка: *"}),
           qPrintable(lines.join(" | ")));
  // Nothing is known of what the meter holds: the typed text stays, as typed.
  QCOMPARE(session.text(key::kKqField), QString("1"));
  // An acknowledged write is not enough to draw the field as current. Only a value read from the
  // meter does that, so the text stays marked as edited and the tooltip gives the reason.
  const FieldLook look = field_look(session.program(), key::kKqField);
  QCOMPARE(look.look, FieldLook::Look::Edited);
  QVERIFY2(look.toolTip.contains("Прибор подтвердил запись, но прочитать значение после неё не "
                                 "удалось: "),
           qPrintable(look.toolTip));
}

// Rows that fail at different steps of a write. With no answer, or with the enable refused, only
// the enable is sent. With the value refused, both writes are sent but no read-back. The success
// line, such as "Write DN", is missing in each row, because it is printed only after the meter
// confirms the value.
void TestMeterParameters::write_failures_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("meterArguments");
  QTest::addColumn<QStringList>("console");
  QTest::addColumn<QStringList>("requests");
  QTest::addColumn<QString>("bar");  // status bar 1 afterwards

  // The value must not follow an enable that was not confirmed, so these rows end after a single
  // request.
  const QStringList enableOnly = {write_request(1, documented::kWriteEnable, kCode)};
  const QString noAnswer = "Нет ответа от адреса 1 на 19200 бод";
  QTest::newRow("kq silent meter")
      << key::kWriteKqButton << key::kKqField << "1" << QStringList{"--silent"}
      << QStringList{"1", "10000", "error number"} << enableOnly << noAnswer;
  QTest::newRow("kf silent meter")
      << key::kWriteKfButton << key::kKfField << "1" << QStringList{"--silent"}
      << QStringList{"1", "10000", "Ошибка: *"} << enableOnly << noAnswer;
  QTest::newRow("kq enable refused")
      << key::kWriteKqButton << key::kKqField << "1" << QStringList{"--exception", "3@63"}
      << QStringList{"1", "10000", "error number"} << enableOnly
      << "Исключение 3: недопустимое значение";
  // The enable at register 63 is accepted here and only the value at register 28 is refused, so
  // both requests appear.
  QTest::newRow("kq parameter refused")
      << key::kWriteKqButton << key::kKqField << "1" << QStringList{"--exception", "4@28"}
      << QStringList{"1", "10000", "error number"} << enabled_write(documented::kCoeffKq, 10000)
      << "Исключение 4: сбой устройства";
  QTest::newRow("kf parameter refused")
      << key::kWriteKfButton << key::kKfField << "1" << QStringList{"--exception", "4@31"}
      << QStringList{"1", "10000", "Ошибка: *"} << enabled_write(documented::kCoeffKf, 10000)
      << "Исключение 4: сбой устройства";
  QTest::newRow("dn parameter refused")
      << key::kWriteDnButton << key::kDnBox << "100" << QStringList{"--exception", "4@3"}
      << QStringList{"Ошибка: *"} << enabled_write(documented::kDn, 14)
      << "Исключение 4: сбой устройства";
  // Refusing the enable must also hold back the field type's side effects: the console line with
  // the frequency is absent and the frequency field keeps its marker.
  QTest::newRow("field type enable refused")
      << key::kWriteFieldTypeButton << key::kFieldTypeBox << "Type2"
      << QStringList{"--exception", "3@63"} << QStringList{"Ошибка: *"} << enableOnly
      << "Исключение 3: недопустимое значение";
}

void TestMeterParameters::write_failures() {
  QFETCH(QString, button);
  QFETCH(QString, box);
  QFETCH(QString, typed);
  QFETCH(QStringList, meterArguments);
  QFETCH(QStringList, console);
  QFETCH(QStringList, requests);
  QFETCH(QString, bar);

  ProgramSession session(meterArguments);
  REQUIRE_READY(session);
  session.type(box, typed);
  session.type(key::kStatusBar, "before");
  // A failed field type write must not update the frequency, since it would then describe a type
  // the meter never took. The marker makes such an update visible.
  session.type(key::kFieldTypeFrequency, "before");
  session.press(button);

  const QStringList lines = session.finishConsole();
  QVERIFY2(lines_match(lines, console), qPrintable(lines.join(" | ")));
  QCOMPARE(session.requests(), requests);
  QCOMPARE(session.text(key::kStatusBar), bar);
  QCOMPARE(session.text(key::kFieldTypeFrequency), QString("before"));
  // The box keeps the typed text, drawn as typed, and says why it was not
  // written.
  QCOMPARE(session.text(box), typed);
  const FieldLook look = field_look(session.program(), box);
  QCOMPARE(look.look, FieldLook::Look::Edited);
  // The tooltip repeats the same reason as status bar 1, so the cause stays with the field after
  // the bar moves on to other messages.
  QVERIFY2(look.toolTip.contains("Запись не удалась: " + bar), qPrintable(look.toolTip));
}

void TestMeterParameters::write_enable_code_from_settings() {
  ProgramSession session({"--write-enable", "4660"});
  REQUIRE_READY(session);
  // The setting is changed after the session is ready, so the write handler has to use the code as
  // it stands when the button is pressed, not one remembered from start-up.
  session.state().settings.writeenable = 4660;
  session.type(key::kDnBox, "100");
  session.press(key::kWriteDnButton);

  // The code goes to the meter and never to the console.
  QCOMPARE(session.finishConsole(), (QStringList{"Write DN", "[14]"}));
  QCOMPARE(session.requests(), (QStringList{write_request(1, documented::kWriteEnable, 4660),
                                            write_request(1, documented::kDn, 14),
                                            read_request(1, documented::kDn, 1)}));
}

// The slave address comes from the address box for each operation. All three requests of the Kq
// write go to 7, and the DN read after the change goes to 12, where the missing answer gives the
// error line.
void TestMeterParameters::address_box_at_each_press() {
  ProgramSession session({"--slave", "7"});
  REQUIRE_READY(session);
  set_spin(session, key::kAddressBox, 7);
  session.type(key::kKqField, "1");
  session.press(key::kWriteKqButton);
  set_spin(session, key::kAddressBox, 12);
  session.press(key::kReadDnButton);  // nobody answers slave 12

  const QStringList lines = session.finishConsole();
  QVERIFY2(lines_match(lines, {"1", "10000", "Write Kq", "[10000]", "Ошибка: *"}),
           qPrintable(lines.join(" | ")));
  QCOMPARE(session.requests(), (QStringList{write_request(7, documented::kWriteEnable, kCode),
                                            write_request(7, documented::kCoeffKq, 10000),
                                            read_request(7, documented::kCoeffKq, 1),
                                            read_request(12, documented::kDn, 1)}));
  // Changing the box affects requests only; the address kept in the settings stays at 1.
  QCOMPARE(session.state().settings.mbaddress, 1);
}

namespace {

// A meter whose every register that Read All asks for is pinned.
const QList<QPair<int, int>> kReadAllPins = {{4112, 16712},
                                             {4113, 0},
                                             {4114, 16464},
                                             {4115, 0},
                                             {4120, 0},
                                             {4121, 1234},
                                             {4122, 16128},
                                             {4123, 0},
                                             {documented::kDn, 14},
                                             {documented::kCoeffKq, 5700},
                                             {documented::kCoeffKf, 12345},
                                             {documented::kFieldType, 1}};

// Nine requests for seven reads, because the volume takes three: the integer part, the fraction,
// then the integer part again. The order is part of what is checked, and both Read All tests
// compare against this list.
const QStringList kReadAllRequests = {
    read_request(1, documented::kFlowRate, 2),      read_request(1, documented::kFlowVelocity, 2),
    read_request(1, documented::kVolumeInteger, 2), read_request(1, documented::kVolumeFraction, 2),
    read_request(1, documented::kVolumeInteger, 2), read_request(1, documented::kDn, 1),
    read_request(1, documented::kCoeffKq, 1),       read_request(1, documented::kCoeffKf, 1),
    read_request(1, documented::kFieldType, 1)};

// The fields after Read All, flow rate aside.
const QList<QPair<QString, QString>> kReadAllFields = {{key::kVelocityField, "3.2500"},
                                                       {key::kVolumeField, "1234.50"},
                                                       {key::kDnBox, "100"},
                                                       {key::kKqField, "0.57"},
                                                       {key::kKfField, "1.2345"},
                                                       {key::kFieldTypeBox, "Type2"},
                                                       {key::kFieldTypeFrequency, "2.500 Hz"}};

}  // namespace

// The pins hold 32-bit values with the high word first. 16712 and 0 are the words of the
// single-precision float 12.5, 16464 and 0 of 3.25. The volume is the integer 1234 plus the float
// 0.5 from 16128 and 0, giving 1234.5.
void TestMeterParameters::read_all() {
  ProgramSession session(pins(kReadAllPins));
  REQUIRE_READY(session);
  session.press(key::kReadAllButton);

  // The console prints numbers in their short form, while the fields use a fixed number of
  // decimals: 12.5 here is 12.500000 in the flow field, and 1234.5 is 1234.50 in the volume field.
  QCOMPARE(session.finishConsole(),
           (QStringList{"Read All", "12.5", "3.25", "1234.5", "[14]", "[5700]", "[12345]", "[1]"}));
  QCOMPARE(session.requests(), kReadAllRequests);
  QCOMPARE(session.text(key::kFlowField), QString("12.500000"));
  for (const auto& [field, text] : kReadAllFields) QCOMPARE(session.text(field), text);
}

// A Modbus answer on a serial line does not name the register it belongs to. The late flow answer
// has the same slave, function and length as the velocity answer, so it could pass for it; the
// console would then show 12.5 where 3.25 is expected.
void TestMeterParameters::read_all_takes_no_stale_answer() {
  // The flow answer comes after the response timeout, while the next request
  // is under way; it must be taken for none of the later reads. (Read All
  // itself gives up after a read without answer, so the seven reads that it
  // would post are pressed one by one.)
  ProgramSession session(pins(kReadAllPins) + QStringList{"--late", "1500@4112"});
  REQUIRE_READY(session);
  for (const char* button :
       {key::kReadFlowButton, key::kReadVelocityButton, key::kReadVolumeButton, key::kReadDnButton,
        key::kReadKqButton, key::kReadKfButton, key::kReadFieldTypeButton})
    session.press(button);

  const QStringList lines = session.finishConsole();
  QVERIFY2(lines_match(lines, {"Ошибка: *", "3.25", "1234.5", "[14]", "[5700]", "[12345]", "[1]"}),
           qPrintable(lines.join(" | ")));
  QCOMPARE(session.requests(), kReadAllRequests);
  // The late value must not reach its own field either, since that read has already been reported
  // as failed.
  QCOMPARE(session.text(key::kFlowField), QString());
  for (const auto& [field, text] : kReadAllFields) QCOMPARE(session.text(field), text);
}

// One row for each way out of the window. All of them must end with the same console, requests and
// stored settings.
void TestMeterParameters::exit_during_read_all_drops_the_reads_not_yet_run_data() {
  QTest::addColumn<QString>("path");
  QTest::newRow("Exit button") << "button";
  QTest::newRow("menu exit entry") << "menu";
  QTest::newRow("context menu Exit") << "context";
  QTest::newRow("close control") << "close";
}

void TestMeterParameters::exit_during_read_all_drops_the_reads_not_yet_run() {
  QFETCH(QString, path);
  // The flow read is refused: a read without any answer would end Read All
  // by itself.
  ProgramSession session({"--exception", "4@4112"});
  REQUIRE_READY(session);
  Program& program = session.program();
  MainWindow* window = program.mainwindow();
  // Runs exactly one queued event, so the test can act between two reads. The check comes before
  // the dereference because take() may return nothing; its failure leaves only this lambda, not
  // the test.
  const auto one_pass = [&program] {
    auto event = program.queue().take();
    QVERIFY(event);
    program.dispatch(std::move(*event));
  };

  // Read All posts its seven reads; the first of them runs and fails.
  QTest::mouseClick(element<QPushButton>(window, key::kReadAllButton), Qt::LeftButton);
  // The first pass handles the button event, which posts the reads; the second runs the flow read,
  // which the meter refuses with an exception.
  one_pass();
  one_pass();
  // The exit path's event arrives while the other six wait in the queue.
  if (path == "button") {
    QTest::mouseClick(element<QPushButton>(window, key::kExit), Qt::LeftButton);
  } else if (path == "menu") {
    // Finds the entry by its visible text. If none matched, no exit would be requested and the
    // finished() check below would fail, so a renamed entry cannot slip through unnoticed.
    for (QAction* action : window->menuBar()->findChildren<QAction*>())
      if (action->text() == "Выход") action->trigger();
  } else if (path == "context") {
    program.queue().post(window, key::kExit);  // as the context menu's entry does
  } else {
    window->close();
  }
  // Handles whatever is still queued. The six reads were posted before the exit, so plain
  // first-in, first-out handling would send them to the meter first; the request list below shows
  // that they are dropped.
  program.dispatchPending();

  QVERIFY(program.finished());
  QVERIFY(!window->isVisible());
  // Only the read in progress was sent: no read ran after the exit.
  const QStringList lines = session.finishConsole();
  // Two lines only: the Read All line and the refused flow read. Dropped reads print nothing, not
  // even an error.
  QVERIFY2(lines_match(lines, {"Read All", "Ошибка: *"}), qPrintable(lines.join(" | ")));
  QCOMPARE(session.requests(), QStringList{read_request(1, documented::kFlowRate, 2)});
  // The settings are stored as on every exit.
  QCOMPARE(stored_value(setting::kComport.key).toString(), session.meter().portPath());
  QCOMPARE(stored_value(setting::kMbtimeout.key).toInt(), 1);
}

// Modbus confirms a single-register write by echoing the request, and both enables carry the same
// register and code. The late echo of the first is therefore identical to a confirmation of the
// second, and only its arrival time tells them apart.
void TestMeterParameters::write_not_confirmed_by_a_stale_echo() {
  // The first write enable is echoed after the timeout, exactly as the second
  // write enable's confirmation would look.
  ProgramSession session({"--late", "1500@63"});
  REQUIRE_READY(session);
  session.type(key::kStatusBar, "before");
  session.type(key::kKqField, "1");
  session.press(key::kWriteKqButton);
  session.type(key::kKfField, "2");
  session.press(key::kWriteKfButton);

  const QStringList lines = session.finishConsole();
  QVERIFY2(lines_match(lines, {"1", "10000", "error number", "2", "20000", "Ошибка: *"}),
           qPrintable(lines.join(" | ")));
  // Two enables and no value: had the late echo been accepted, a write of 20000 to Kf would follow
  // here.
  QCOMPARE(session.requests(), (QStringList{write_request(1, documented::kWriteEnable, kCode),
                                            write_request(1, documented::kWriteEnable, kCode)}));
  QCOMPARE(session.text(key::kStatusBar), QString("Нет ответа от адреса 1 на 19200 бод"));
}

// Generates main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMeterParameters)
#include "test_meter_parameters.moc"

// The identification and measurement reads against the simulated meter.

#include <QtTest>

#include "app/element_keys.h"
#include "documented_registers.h"
#include "program_session.h"

namespace key = element_key;

namespace {

// Matches the prefix only at the start of a line, so the word elsewhere in a message does not
// count; an empty list gives false.
bool has_error_line(const QStringList& lines) {
  for (const QString& line : lines)
    if (line.startsWith("Ошибка: ")) return true;
  return false;
}

}  // namespace

// Qt Test runs each private slot as a test and pairs a slot with the one of the same name plus
// "_data", running it once per row. Each run builds its own ProgramSession, so no test relies on
// what another left behind.
class TestMeterReads : public QObject {
  Q_OBJECT

 private slots:
  void measurement_decodings_data();
  void measurement_decodings();
  void identification_data();
  void identification();
  void serial_number_timeout_is_logged_not_reported();
  void second_volume_request_refused();
};

// The values streamed into a row must follow the column order and types declared here, and QFETCH
// finds them by these names. The pins give raw 16-bit register words, the console line the full
// decoded value, and the field text the rounded one.
void TestMeterReads::measurement_decodings_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QStringList>("meterArguments");
  QTest::addColumn<QString>("consoleLine");
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("fieldText");
  QTest::addColumn<QStringList>("requests");

  const QStringList flowRequest = {read_request(1, documented::kFlowRate, 2)};
  // The integer part is read again after the fraction: the two belong
  // together only when it did not move meanwhile.
  const QStringList volumeRequests = {read_request(1, documented::kVolumeInteger, 2),
                                      read_request(1, documented::kVolumeFraction, 2),
                                      read_request(1, documented::kVolumeInteger, 2)};
  // The lower address holds the high word: 16712 is 0x4148, so the pair forms 0x41480000, which is
  // 12.5 as a single.
  QTest::newRow("flow 12.5") << key::kReadFlowButton << pins({{4112, 16712}, {4113, 0}}) << "12.5"
                             << key::kFlowField << "12.500000" << flowRequest;
  // 0x3F9E0652 is the single nearest 1.2345679; printed as a double it shows the digits of the
  // widened single, while the field rounds to six decimals.
  QTest::newRow("flow widened single")
      << key::kReadFlowButton << pins({{4112, 16286}, {4113, 1618}}) << "1.2345678806304932"
      << key::kFlowField << "1.234568" << flowRequest;
  // With the same words exchanged the bits are 0x00004148, a denormal near 2.3e-41. Code that
  // swapped the words would show 12.5 here.
  QTest::newRow("flow words not swapped")
      << key::kReadFlowButton << pins({{4112, 0}, {4113, 16712}}) << "2.3418499935796343e-41"
      << key::kFlowField << "0.000000" << flowRequest;
  QTest::newRow("velocity") << key::kReadVelocityButton << pins({{4114, 16464}, {4115, 0}})
                            << "3.25" << key::kVelocityField << "3.2500"
                            << QStringList{read_request(1, documented::kFlowVelocity, 2)};
  // The volume is the 32-bit integer 1234 plus the single 0x3F000000, which is 0.5.
  QTest::newRow("volume") << key::kReadVolumeButton
                          << pins({{4120, 0}, {4121, 1234}, {4122, 16128}, {4123, 0}}) << "1234.5"
                          << key::kVolumeField << "1234.50" << volumeRequests;
  // Both words 65535 make 0xFFFFFFFF, which must be read as signed -1; the fraction 0x3E800000 is
  // 0.25, so the sum is -0.75.
  QTest::newRow("volume negative integer part")
      << key::kReadVolumeButton << pins({{4120, 65535}, {4121, 65535}, {4122, 16000}, {4123, 0}})
      << "-0.75" << key::kVolumeField << "-0.75" << volumeRequests;
  // 1 * 65536 + 0 = 65536, so dropping the high word would give 0.
  QTest::newRow("volume high word counts")
      << key::kReadVolumeButton << pins({{4120, 1}, {4121, 0}, {4122, 0}, {4123, 0}}) << "65536"
      << key::kVolumeField << "65536.00" << volumeRequests;
}

void TestMeterReads::measurement_decodings() {
  QFETCH(QString, button);
  QFETCH(QStringList, meterArguments);
  QFETCH(QString, consoleLine);
  QFETCH(QString, field);
  QFETCH(QString, fieldText);
  QFETCH(QStringList, requests);

  ProgramSession session(meterArguments);
  REQUIRE_READY(session);
  // Taken before the press, so the last check can prove that a successful read leaves this text
  // alone.
  const QString statusBar2 = session.text(key::kStatusBar2);
  session.press(button);

  QCOMPARE(session.finishConsole(), QStringList{consoleLine});
  QCOMPARE(session.text(field), fieldText);
  QCOMPARE(session.requests(), requests);
  QCOMPARE(session.text(key::kStatusBar2), statusBar2);
}

void TestMeterReads::identification_data() {
  QTest::addColumn<int>("version");
  QTest::addColumn<int>("serial");
  QTest::addColumn<QStringList>("console");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("versionText");

  // The version splits into two-digit decimal groups: 10602 gives 1, 6 and 2, shown as 01.06.02.
  QTest::newRow("named") << 10602 << 1234 << QStringList{"[10602]", "01.06.02", "[1234]"}
                         << "Virdal-K"
                         << "01.06.02";
  // The name appears only for versions above 10600; this row and the next fix both sides of that
  // limit.
  QTest::newRow("at the limit") << 10600 << 7 << QStringList{"[10600]", "01.06.00", "[7]"} << ""
                                << "01.06.00";
  QTest::newRow("just above") << 10601 << 0 << QStringList{"[10601]", "01.06.01", "[0]"}
                              << "Virdal-K"
                              << "01.06.01";
  // 65535 is the largest value a 16-bit register holds, so neither number may be taken as signed.
  QTest::newRow("largest") << 65535 << 65535 << QStringList{"[65535]", "06.55.35", "[65535]"}
                           << "Virdal-K"
                           << "06.55.35";
}

void TestMeterReads::identification() {
  QFETCH(int, version);
  QFETCH(int, serial);
  QFETCH(QStringList, console);
  QFETCH(QString, name);
  QFETCH(QString, versionText);

  ProgramSession session(
      pins({{documented::kSwVersion, version}, {documented::kSerialNumber, serial}}));
  REQUIRE_READY(session);
  // Whatever an earlier read left in the name field is replaced or emptied.
  session.type(key::kNameText, "Virdal-K?");
  session.press(key::kVersionButton);

  QCOMPARE(session.finishConsole(), console);
  QCOMPARE(session.text(key::kNameText), name);
  QCOMPARE(session.text(key::kVersionText), versionText);
  QCOMPARE(session.text(key::kSerialText), QString::number(serial));
  // The version is requested before the serial number, one register each. The extra parentheses
  // keep the commas in the braces from splitting the macro's arguments.
  QCOMPARE(session.requests(), (QStringList{read_request(1, documented::kSwVersion, 1),
                                            read_request(1, documented::kSerialNumber, 1)}));
}

// The version is answered and the serial request is not, so the results of the first read must
// survive the failure of the second.
void TestMeterReads::serial_number_timeout_is_logged_not_reported() {
  ProgramSession session(
      pins({{documented::kSwVersion, 10602}, {documented::kSerialNumber, 1234}}) +
      QStringList{"--silent@53"});
  REQUIRE_READY(session);
  session.press(key::kVersionButton);

  const QStringList lines = session.finishConsole();
  QCOMPARE(lines.mid(0, 2), (QStringList{"[10602]", "01.06.02"}));
  // The failure goes to the Modbus layer's logger as an information record:
  // its text alone, and no "Ошибка: " line.
  QCOMPARE(lines.size(), 3);
  QVERIFY2(!lines[2].isEmpty() && !has_error_line(lines), qPrintable(lines.join(" | ")));
  QCOMPARE(session.text(key::kNameText), QString("Virdal-K"));
  QCOMPARE(session.text(key::kVersionText), QString("01.06.02"));
  // A serial number that was read is shown unpadded, a zero as "0", so "00000" cannot be mistaken
  // for a reading.
  QCOMPARE(session.text(key::kSerialText), QString("00000"));
}

void TestMeterReads::second_volume_request_refused() {
  // The integer part, 5, is answered, and the request for the fraction at 4122 is refused with
  // exception 4.
  ProgramSession session(pins({{4120, 0}, {4121, 5}, {4122, 0}, {4123, 0}}) +
                         QStringList{"--exception", "4@4122"});
  REQUIRE_READY(session);
  // A marker text: if it is still there afterwards, the integer part was not shown without its
  // fraction.
  session.type(key::kVolumeField, "old");
  session.press(key::kReadVolumeButton);

  const QStringList lines = session.finishConsole();
  QCOMPARE(lines.size(), 1);
  QVERIFY2(lines[0].startsWith("Ошибка: "), qPrintable(lines[0]));
  QCOMPARE(session.text(key::kVolumeField), QString("old"));
  // The refusal ends the sequence, so the second read of the integer part is never sent.
  QCOMPARE(session.requests(), (QStringList{read_request(1, documented::kVolumeInteger, 2),
                                            read_request(1, documented::kVolumeFraction, 2)}));
}

// Supplies main(). The .moc include below is needed because the Q_OBJECT class is defined in a
// source file rather than a header.
QTEST_MAIN(TestMeterReads)
#include "test_meter_reads.moc"

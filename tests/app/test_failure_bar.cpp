// Status bar 1 after a failure: a failed request, a refused typed value and
// a failed connection show there in short words with the whole text in the
// tooltip, and the next success puts back what the bar showed before.

#include <QLabel>
#include <QSpinBox>
#include <QtTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "program_driver.h"
#include "program_session.h"

namespace key = element_key;

namespace {

// The tooltip is read from the label widget itself, because session.text() gives just the visible
// words. Both are needed: the bar holds the short form of a failure and the tooltip the whole of
// it.
QString tool_tip(ProgramSession& session) {
  return element<QLabel>(session.program().mainwindow(), key::kStatusBar)->toolTip();
}

// Changes the box directly, with no reconnect. The next press takes its slave address from here:
// with 12 in the box, the failure text names address 12.
void set_address(ProgramSession& session, int address) {
  element<QSpinBox>(session.program().mainwindow(), key::kAddressBox)->setValue(address);
}

// The bar's text and its tooltip are both compared with this, since the two are equal while no
// failure is showing.
const QString kConnected = "Modbus connected";

}  // namespace

// Qt Test calls a slot ending in _data to fill a table, then runs the slot of the same name once
// for each row. Every row starts its own ProgramSession, so a bar text or a meter fault from one
// row cannot reach the next.
class TestFailureBar : public QObject {
  Q_OBJECT

 private slots:
  void failure_shows_and_the_next_success_puts_back_data();
  void failure_shows_and_the_next_success_puts_back();
  void lost_port_shows_that_the_port_is_gone();
  void failures_in_a_row_put_back_the_text_before_the_first();
  void failed_connection_shows_the_reason_data();
  void failed_connection_shows_the_reason();
};

// The values of a row must follow the order and the exact types of these columns. Rows differ in
// where the request stops: at the check of the typed value, at a meter that stays silent, at a
// damaged answer or at a Modbus exception.
void TestFailureBar::failure_shows_and_the_next_success_puts_back_data() {
  QTest::addColumn<QStringList>("meterArguments");
  QTest::addColumn<bool>("writeKqFirst");  // else the bar shows "Modbus connected"
  QTest::addColumn<int>("address");        // of the failing press
  // Empty for a press that needs no typed value; the test then skips the typing and ignores the
  // next column.
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("bar");
  QTest::addColumn<QString>("toolTip");

  // A typed empty list, as the first column takes a QStringList and nothing else. These rows use a
  // meter that answers normally.
  const QStringList none;
  QTest::newRow("kq decimal comma")
      << none << false << 1 << key::kKqField << "0,57" << key::kWriteKqButton
      << "Kq: точка, не запятая; от 0 до 5.9999"
      << "Kq «0,57» не записан: введите десятичное число с точкой, не с запятой, от 0 до 5.9999";
  // The tooltip has the same wording as for the comma. Only the short text tells the two mistakes
  // apart.
  QTest::newRow("kq not a number")
      << none << false << 1 << key::kKqField << "abc" << key::kWriteKqButton
      << "Kq: не число; от 0 до 5.9999"
      << "Kq «abc» не записан: введите десятичное число с точкой, не с запятой, от 0 до 5.9999";
  // 6 is a proper number but lies above 5.9999, so the text speaks of the range and not of the
  // format. The Kq write beforehand makes "Write Kq" the text to be put back.
  QTest::newRow("kf above range after a kq write")
      << none << true << 1 << key::kKfField << "6" << key::kWriteKfButton
      << "Kf вне диапазона: от 0 до 5.9999"
      << "Kf «6» не записан: допустимо от 0 до 5.9999";
  QTest::newRow("kf comma after a kq write")
      << none << true << 1 << key::kKfField << "1,5" << key::kWriteKfButton
      << "Kf: точка, не запятая; от 0 до 5.9999"
      << "Kf «1,5» не записан: введите десятичное число с точкой, не с запятой, от 0 до 5.9999";
  // 101 lies between 3 and 1200 and is still refused: the value has to be one of the listed
  // diameters, so a range check alone would not pass this row.
  QTest::newRow("dn not in the table")
      << none << false << 1 << key::kDnBox << "101" << key::kWriteDnButton
      << "DN нет в таблице: от 3 до 1200 мм"
      << "DN «101» не записан: выберите значение из списка, от 3 до 1200 мм";
  QTest::newRow("field type not in the list")
      << none << true << 1 << key::kFieldTypeBox << "Type9" << key::kWriteFieldTypeButton
      << "Тип среды не из списка"
      << "Тип среды «Type9» не записан: выберите Type1, Type2, Type3";
  // The silence must cover the flow read alone. The same session later reads the field type from
  // this meter and needs an answer.
  QTest::newRow("flow read from a silent meter")
      << QStringList{"--silent@4112"} << false << 1 << ""
      << "" << key::kReadFlowButton << "Нет ответа от адреса 1 на 19200 бод"
      << "Нет ответа от ведомого с адресом 1 на скорости 19200 бод: проверьте адрес, скорость и "
         "подключение линии";
  QTest::newRow("kf write to a meter silent to kf, after a kq write")
      << QStringList{"--silent@31"} << true << 1 << key::kKfField << "1" << key::kWriteKfButton
      << "Нет ответа от адреса 1 на 19200 бод"
      << "Нет ответа от ведомого с адресом 1 на скорости 19200 бод: проверьте адрес, скорость и "
         "подключение линии";
  // The simulated meter answers at 1, so the address has to go back to 1 before the request that
  // is meant to succeed.
  QTest::newRow("read at an address nobody answers")
      << none << false << 12 << ""
      << "" << key::kReadDnButton << "Нет ответа от адреса 12 на 19200 бод"
      << "Нет ответа от ведомого с адресом 12 на скорости 19200 бод: проверьте адрес, скорость и "
         "подключение линии";
  QTest::newRow("flow read, the answer garbled")
      << QStringList{"--bad-crc@4112"} << false << 1 << ""
      << "" << key::kReadFlowButton << "Искажённый ответ от адреса 1"
      << "Ответ от ведомого с адресом 1 искажён (Invalid CRC): вероятно, помехи на линии, второй "
         "ведущий на шине или ответ другого ведомого";
  // The bar says the same as for a bad CRC. The reason in brackets in the tooltip is what
  // separates the two cases.
  QTest::newRow("dn read, another slave answers")
      << QStringList{"--wrong-slave", "7@3"} << false << 1 << ""
      << "" << key::kReadDnButton << "Искажённый ответ от адреса 1"
      << "Ответ от ведомого с адресом 1 искажён (Response not from requested slave): вероятно, "
         "помехи на линии, второй ведущий на шине или ответ другого ведомого";
  QTest::newRow("identification read refused")
      << QStringList{"--exception", "2@53"} << false << 1 << ""
      << "" << key::kVersionButton << "Исключение 2: недопустимый адрес регистра"
      << "Ведомый с адресом 1 отклонил запрос: исключение Modbus 2, недопустимый адрес регистра";
  // 100 passes the check that stops 101 above and reaches the meter, so the text shown is the
  // meter's refusal and not the program's.
  QTest::newRow("dn write refused after a kq write")
      << QStringList{"--exception", "6@3"} << true << 1 << key::kDnBox << "100"
      << key::kWriteDnButton << "Исключение 6: устройство занято"
      << "Ведомый с адресом 1 отклонил запрос: исключение Modbus 6, устройство занято";
}

void TestFailureBar::failure_shows_and_the_next_success_puts_back() {
  QFETCH(QStringList, meterArguments);
  QFETCH(bool, writeKqFirst);
  QFETCH(int, address);
  QFETCH(QString, field);
  QFETCH(QString, typed);
  QFETCH(QString, button);
  QFETCH(QString, bar);
  QFETCH(QString, toolTip);

  ProgramSession session(meterArguments);
  REQUIRE_READY(session);
  QCOMPARE(session.text(key::kStatusBar), kConnected);
  // Follows what the bar holds just before the failing press: the connection text, or "Write Kq"
  // when a write came first. With two different texts, a bar that simply went back to "Modbus
  // connected" would fail the test.
  QString before = kConnected;
  if (writeKqFirst) {
    session.type(key::kKqField, "0.57");
    session.press(key::kWriteKqButton);
    QCOMPARE(session.text(key::kStatusBar), QString("Write Kq"));
    before = "Write Kq";
  }
  // Taken after the optional write, so the later comparison covers the failing press alone: a
  // failure must leave status bar 2 untouched.
  const QString bar2 = session.text(key::kStatusBar2);
  set_address(session, address);
  if (!field.isEmpty()) session.type(field, typed);
  session.press(button);

  QCOMPARE(session.text(key::kStatusBar), bar);
  QCOMPARE(tool_tip(session), toolTip);
  QCOMPARE(session.text(key::kStatusBar2), bar2);

  // The next successful request puts back the text and its tooltip.
  set_address(session, 1);
  // This read has to succeed in every row, so no row may give the meter a fault on the field type.
  // It also shows that a successful read leaves no text of its own in the bar.
  session.press(key::kReadFieldTypeButton);
  QCOMPARE(session.text(key::kStatusBar), before);
  QCOMPARE(tool_tip(session), before);
}

// Two presses are needed: the first sets off the hangup, the second meets a port that has already
// vanished.
void TestFailureBar::lost_port_shows_that_the_port_is_gone() {
  ProgramSession session({"--hangup", "0"});
  REQUIRE_READY(session);
  session.press(key::kReadKqButton);
  // Without this wait the second press could run while the meter process is still closing the
  // port, and the failure might then be a different one.
  QVERIFY(session.meter().waitForExit(3000));
  session.press(key::kReadKfButton);

  QCOMPARE(session.text(key::kStatusBar), QString("Порт пропал"));
  // The same English sentence appears inside the Russian tooltip and in the console lines. The
  // path differs from run to run, so it is asked of the meter.
  const QString portGone = "the port " + session.meter().portPath() + " is gone";
  const QString tip = tool_tip(session);
  QVERIFY2(tip.startsWith("Порт пропал: адаптер отключён или линия закрыта; отключитесь и "
                          "подключитесь снова (" +
                          portGone),
           qPrintable(tip));
  // Two lines, one for each press: the first read has failed with the same message although only
  // the second is checked in the bar.
  const QStringList lines = session.finishConsole();
  QVERIFY2(lines_match(lines, {"Ошибка: " + portGone + "*", "Ошибка: " + portGone + "*"}),
           qPrintable(lines.join(" | ")));
}

void TestFailureBar::failures_in_a_row_put_back_the_text_before_the_first() {
  // A refused value, then Read All against a meter that refuses the flow,
  // velocity and field type reads: each success puts back the text from
  // before the first failure in a row, and the bar ends as the last request
  // left it.
  ProgramSession session({"--exception", "4@4112,4114", "--exception", "2@26"});
  REQUIRE_READY(session);
  // A successful write gives the bar a known text, "Write Kf", which every later failure has to
  // lead back to.
  session.type(key::kKfField, "2");
  session.press(key::kWriteKfButton);
  QCOMPARE(session.text(key::kStatusBar), QString("Write Kf"));
  // 7 is above 5.9999, so this is the first failure of the row. Its text must not become the one
  // that is put back.
  session.type(key::kKqField, "7");
  session.press(key::kWriteKqButton);
  QCOMPARE(session.text(key::kStatusBar), QString("Kq вне диапазона: от 0 до 5.9999"));

  // Some reads of this press succeed and some fail, so the bar changes several times. The final
  // text is exception 2, from the field type, and not exception 4, from flow and velocity.
  session.press(key::kReadAllButton);
  QCOMPARE(session.text(key::kStatusBar), QString("Исключение 2: недопустимый адрес регистра"));
  // One success is enough to return to "Write Kf". Had each failure saved the text it replaced,
  // the bar could now show the refused Kq or exception 4.
  session.press(key::kReadKqButton);
  QCOMPARE(session.text(key::kStatusBar), QString("Write Kf"));
  QCOMPARE(tool_tip(session), QString("Write Kf"));
}

void TestFailureBar::failed_connection_shows_the_reason_data() {
  QTest::addColumn<QString>("port");  // "meter": the simulated meter's
  QTest::addColumn<QString>("baud");
  // A QVariant, because it is assigned straight to the stored setting, which can hold a value the
  // line does not accept.
  QTest::addColumn<QVariant>("dataBits");
  QTest::addColumn<QString>("bar");
  QTest::addColumn<QString>("toolTip");

  QTest::newRow("refused baud rate")
      << "meter"
      << "abc" << QVariant(8) << "Не подключено: скорость «abc» не принята"
      << "Не подключено: скорость «abc» не принята (invalid baud rate: 'abc'); выберите "
         "скорость из списка";
  // The bar keeps the first 11 of the 13 characters and adds an ellipsis: 1920019200192 becomes
  // 19200192001…. The tooltip quotes the number whole.
  QTest::newRow("long baud text clipped in the bar")
      << "meter"
      << "1920019200192" << QVariant(8) << "Не подключено: скорость «19200192001…» не принята"
      << "Не подключено: скорость «1920019200192» не принята (baud rate not supported by the "
         "line: 1920019200192); выберите скорость из списка";
  QTest::newRow("no port") << ""
                           << "19200" << QVariant(8) << "Не подключено: порт не выбран"
                           << "Не подключено: порт не выбран; нажмите «Обновить» и выберите порт";
  // The port and the baud rate are good here, so the refusal can come only from the 9, outside the
  // accepted 5 to 8.
  QTest::newRow("9 data bits in the store")
      << "meter"
      << "19200" << QVariant(9) << "Не подключено: настройки линии не приняты"
      << "Не подключено: настройки линии из файла настроек не приняты (invalid data bits: '9' "
         "(5 to 8))";
  QTest::newRow("missing device")
      << "/dev/flowtool-no-such-port"
      << "19200" << QVariant(8) << "Не подключено: порт не открылся"
      << "Не подключено: порт /dev/flowtool-no-such-port не открылся (could not open port "
         "/dev/flowtool-no-such-port: No such file or directory)";
}

void TestFailureBar::failed_connection_shows_the_reason() {
  QFETCH(QString, port);
  QFETCH(QString, baud);
  QFETCH(QVariant, dataBits);
  QFETCH(QString, bar);
  QFETCH(QString, toolTip);

  // The line starts closed because the connection attempt is itself what is tested.
  ProgramSession session({}, ProgramSession::Line::NotConnected);
  REQUIRE_READY(session);
  ProgramState& state = session.state();
  // Set before Connect is pressed, as the attempt takes its framing from these settings.
  state.settings.serbytesize = dataBits;
  // The table is filled before any meter runs, so "meter" stands in until the real path is known.
  choose_port(session.program(), port == "meter" ? session.meter().portPath() : port);
  session.type(key::kBaudBox, baud);
  session.press(key::kConnectButton);

  QVERIFY(!state.connectstatus());
  QCOMPARE(session.text(key::kStatusBar), bar);
  QCOMPARE(tool_tip(session), toolTip);
  QCOMPARE(session.text(key::kStatusBar2), QString("Отключено"));
  // Collected before the second attempt, so the two lines belong to the failed one: the error
  // first, then the line that ends in "connection failed". The size is checked before either line
  // is indexed.
  const QStringList lines = session.finishConsole();
  QCOMPARE(lines.size(), 2);
  QVERIFY2(lines[0].startsWith("Ошибка: ") && lines[1].endsWith(" connection failed"),
           qPrintable(lines.join(" | ")));

  // A connection that stands shows "Modbus connected" as ever.
  state.settings.resetFraming();
  // Port and baud rate are both set again, since a row may have spoiled either one. The same
  // session must then connect, which shows that a failed attempt leaves nothing behind that blocks
  // the next.
  choose_port(session.program(), session.meter().portPath());
  session.type(key::kBaudBox, "19200");
  session.press(key::kConnectButton);
  QVERIFY(state.connectstatus());
  QCOMPARE(session.text(key::kStatusBar), kConnected);
  QCOMPARE(tool_tip(session), kConnected);
}

QTEST_MAIN(TestFailureBar)
#include "test_failure_bar.moc"

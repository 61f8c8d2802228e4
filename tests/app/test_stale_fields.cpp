// Values that are not current look it: a field keeps its text after a failed
// read, an address or port change, a disconnect or before any read, but is
// drawn in the disabled-text colour with a tooltip that says where and when
// it was read and why it is not current; a successful read brings the normal
// look back. A DN or field type past its table shows on status bar 1 and
// leaves the box stale. Status bars and tooltips show plain text.

#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolTip>
#include <QtTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/field_freshness.h"
#include "app/main_window.h"
#include "documented_registers.h"
#include "program_driver.h"
#include "program_session.h"

namespace key = element_key;

namespace {

QWidget* widget_of(ProgramSession& session, const QString& field) {
  return session.program().mainwindow()->findChild<QWidget*>(field);
}

using Look = FieldLook::Look;

// Whether the box is drawn on a ground of its own, neither the normal nor
// the stale look.
bool drawn_edited(QWidget* widget) {
  return widget->palette().color(QPalette::Active, QPalette::Base) !=
         QApplication::palette().color(QPalette::Active, QPalette::Base);
}

// Whether the widget draws its text in its palette's disabled-text colour.
bool drawn_stale(QWidget* widget) {
  const QPalette& p = widget->palette();
  const QPalette::ColorRole role =
      qobject_cast<QLabel*>(widget) ? QPalette::WindowText : QPalette::Text;
  return p.color(QPalette::Active, role) == p.color(QPalette::Disabled, role);
}

void set_address(ProgramSession& session, int address) {
  element<QSpinBox>(session.program().mainwindow(), key::kAddressBox)->setValue(address);
}

}  // namespace

class TestStaleFields : public QObject {
  Q_OBJECT

 private slots:
  void nothing_read_yet_looks_stale();
  void a_change_after_a_read_makes_it_stale_data();
  void a_change_after_a_read_makes_it_stale();
  void identification_read_by_parts();
  void register_value_past_its_table_data();
  void register_value_past_its_table();
  void status_bar_and_tooltip_show_typed_markup_as_text();
  void typed_text_looks_typed_until_written();
};

void TestStaleFields::nothing_read_yet_looks_stale() {
  ProgramSession session;
  REQUIRE_READY(session);
  for (const char* field : meter_value_fields()) {
    QVERIFY2(drawn_stale(widget_of(session, field)), field);
    QCOMPARE(widget_of(session, field)->toolTip(), QString("Ещё не прочитано из прибора"));
  }
  QCOMPARE(session.text(key::kVersionText), QString("0.0.0"));
  QCOMPARE(session.text(key::kSerialText), QString("00000"));
}

void TestStaleFields::a_change_after_a_read_makes_it_stale_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<QString>("reason");
  QTest::newRow("failed read") << "failed read"
                               << "Не актуально: последнее чтение не удалось (Нет ответа от "
                                  "адреса 12 на 19200 бод)";
  QTest::newRow("address changed") << "address"
                                   << "Не актуально: в поле адреса теперь 12";
  QTest::newRow("port changed") << "port"
                                << "Не актуально: в поле порта теперь /dev/null";
  QTest::newRow("disconnected") << "disconnect"
                                << "Не актуально: нет подключения";
  QTest::newRow("connected again") << "reconnect"
                                   << "Не актуально: прочитано при прежнем подключении";
}

void TestStaleFields::a_change_after_a_read_makes_it_stale() {
  QFETCH(QString, change);
  QFETCH(QString, reason);
  ProgramSession session(pins({{4112, 16712}, {4113, 0}}));
  REQUIRE_READY(session);
  const QString port = session.meter().portPath();
  QWidget* flow = widget_of(session, key::kFlowField);

  session.press(key::kReadFlowButton);
  QCOMPARE(session.text(key::kFlowField), QString("12.500000"));
  QVERIFY(!drawn_stale(flow));
  const QString readHere = "Прочитано с адреса 1 через " + port + " в ";
  QVERIFY2(flow->toolTip().startsWith(readHere), qPrintable(flow->toolTip()));

  if (change == "failed read") {
    set_address(session, 12);
    session.press(key::kReadFlowButton);
    set_address(session, 1);  // the failure, not the address, keeps it stale
  } else if (change == "address") {
    set_address(session, 12);
  } else if (change == "port") {
    choose_port(session.program(), "/dev/null");
  } else {
    session.press(key::kConnectButton);
    if (change == "reconnect") session.press(key::kConnectButton);
  }
  QCOMPARE(session.text(key::kFlowField), QString("12.500000"));  // the text stays
  QVERIFY(drawn_stale(flow));
  QVERIFY2(flow->toolTip().startsWith(reason + "\n" + readHere), qPrintable(flow->toolTip()));
  // Other fields never read keep saying so.
  QCOMPARE(widget_of(session, key::kKqField)->toolTip(), QString("Ещё не прочитано из прибора"));

  if (change == "address") set_address(session, 1);
  if (change == "port") choose_port(session.program(), port);
  if (change == "disconnect") session.press(key::kConnectButton);
  session.press(key::kReadFlowButton);
  QVERIFY(!drawn_stale(flow));
  QVERIFY2(flow->toolTip().startsWith(readHere), qPrintable(flow->toolTip()));
}

void TestStaleFields::identification_read_by_parts() {
  // The version answers, the serial number does not: the name and version
  // are current, the serial number keeps its text and looks stale.
  ProgramSession session({"--silent@53"});
  REQUIRE_READY(session);
  session.press(key::kVersionButton);
  QVERIFY(session.text(key::kVersionText) != "0.0.0");
  QVERIFY(!drawn_stale(widget_of(session, key::kVersionText)));
  QVERIFY(!drawn_stale(widget_of(session, key::kNameText)));
  QCOMPARE(session.text(key::kSerialText), QString("00000"));
  QVERIFY(drawn_stale(widget_of(session, key::kSerialText)));
  QVERIFY2(widget_of(session, key::kSerialText)
               ->toolTip()
               .startsWith("Не актуально: последнее чтение не удалось (Нет ответа"),
           qPrintable(widget_of(session, key::kSerialText)->toolTip()));
}

void TestStaleFields::register_value_past_its_table_data() {
  QTest::addColumn<int>("address");
  QTest::addColumn<int>("value");
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("shown");  // what the box shows before the read
  QTest::addColumn<QString>("bar");
  QTest::addColumn<QStringList>("console");
  QTest::newRow("dn") << 3 << 31 << key::kReadDnButton << key::kDnBox << "100"
                      << "Условный диаметр: регистр 3 содержит 31, нет в таблице"
                      << QStringList{"[31]", "Ошибка: DN с номером 31 нет в таблице"};
  QTest::newRow("field type") << 26 << 3 << key::kReadFieldTypeButton << key::kFieldTypeBox
                              << "Type2"
                              << "Тип среды: регистр 26 содержит 3, нет в таблице" << QStringList{};
}

void TestStaleFields::register_value_past_its_table() {
  QFETCH(int, address);
  QFETCH(int, value);
  QFETCH(QString, button);
  QFETCH(QString, box);
  QFETCH(QString, shown);
  QFETCH(QString, bar);
  QFETCH(QStringList, console);
  // The box shows what the operator chose; the meter holds a value past
  // the table, as a newer firmware with a longer table may.
  ProgramSession session(pins({{address, value}}));
  REQUIRE_READY(session);
  session.type(box, shown);
  session.press(button);
  QCOMPARE(session.text(box), shown);  // the text stays, not taken for the meter's
  // It is still the operator's text, drawn as typed, and says why the read
  // did not replace it.
  QCOMPARE(field_look(session.program(), box).look, FieldLook::Look::Edited);
  QCOMPARE(session.text(key::kStatusBar), bar);
  QVERIFY2(widget_of(session, box)
               ->toolTip()
               .contains("Не актуально: последнее чтение не удалось (" + bar + ")"),
           qPrintable(widget_of(session, box)->toolTip()));
  QCOMPARE(session.finishConsole(), console);
}

void TestStaleFields::status_bar_and_tooltip_show_typed_markup_as_text() {
  ProgramSession session;
  REQUIRE_READY(session);
  session.type(key::kDnBox, "<b>1</b>");
  session.press(key::kWriteDnButton);
  auto* bar = element<QLabel>(session.program().mainwindow(), key::kStatusBar);
  QCOMPARE(bar->textFormat(), Qt::PlainText);
  QVERIFY(bar->toolTip().contains("«<b>1</b>»"));
  // The tooltip is shown as the text typed, not as bold markup.
  QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), bar->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(bar, &help);
  QVERIFY2(QToolTip::text().contains("&lt;b&gt;1&lt;/b&gt;"), qPrintable(QToolTip::text()));
  QCOMPARE(element<QLabel>(session.program().mainwindow(), key::kStatusBar2)->textFormat(),
           Qt::PlainText);
}

void TestStaleFields::typed_text_looks_typed_until_written() {
  ProgramSession session(pins({{documented::kCoeffKq, 5700}}));
  REQUIRE_READY(session);
  Program& program = session.program();
  auto* kq = element<QLineEdit>(program.mainwindow(), key::kKqField);
  session.press(key::kReadKqButton);
  QCOMPARE(field_look(program, key::kKqField).look, Look::Fresh);
  QVERIFY(!drawn_edited(kq));

  // Typed by the keyboard: the edited look at once, before any event.
  kq->selectAll();
  QTest::keyClicks(kq, "7");
  FieldLook look = field_look(program, key::kKqField);
  QCOMPARE(look.look, Look::Edited);
  QVERIFY(drawn_edited(kq) && !drawn_stale(kq));
  QVERIFY2(look.toolTip.startsWith("Введено вручную, в прибор ещё не записано\nПрочитано с "),
           qPrintable(look.toolTip));
  // Typing the meter's text again is no edit.
  kq->selectAll();
  QTest::keyClicks(kq, "0.57");
  QCOMPARE(field_look(program, key::kKqField).look, Look::Fresh);

  // A refused write keeps the typed look, with the refusal in the tooltip.
  kq->selectAll();
  QTest::keyClicks(kq, "7");
  session.press(key::kWriteKqButton);
  look = field_look(program, key::kKqField);
  QCOMPARE(look.look, Look::Edited);
  QVERIFY2(look.toolTip.contains("\nЗапись не удалась: Kq «7» не записан"),
           qPrintable(look.toolTip));
  QVERIFY(drawn_edited(kq));

  // A good write and its read-back: the meter's value, current.
  kq->selectAll();
  QTest::keyClicks(kq, "1.5");
  session.press(key::kWriteKqButton);
  QCOMPARE(session.text(key::kKqField), QString("1.5"));
  look = field_look(program, key::kKqField);
  QCOMPARE(look.look, Look::Fresh);
  QVERIFY2(look.toolTip.startsWith("Прочитано с адреса 1"), qPrintable(look.toolTip));
  QVERIFY(!drawn_edited(kq) && !drawn_stale(kq));

  // A choice from the DN list is an edit as well, until it is written.
  auto* dn = element<QComboBox>(program.mainwindow(), key::kDnBox);
  dn->setCurrentIndex(dn->findText("100"));
  QCOMPARE(field_look(program, key::kDnBox).look, Look::Edited);
  session.press(key::kWriteDnButton);
  QCOMPARE(field_look(program, key::kDnBox).look, Look::Fresh);
}

QTEST_MAIN(TestStaleFields)
#include "test_stale_fields.moc"

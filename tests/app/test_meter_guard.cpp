// The connection guard of every device handler, and the port that is open
// without a Modbus master.

#include <QLabel>
#include <QtTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "device/request_rules.h"
#include "link/serial_port.h"
#include "program_session.h"

namespace key = element_key;

namespace {

// A value each write handler would accept, so that only the guard or the
// missing master stops it.
void fill_valid_inputs(ProgramSession& session) {
  session.type(key::kKqField, "1");
  session.type(key::kKfField, "1");
  session.type(key::kDnBox, "100");
  session.type(key::kFieldTypeBox, "Type2");
}

// The window's own words for a request on an open port without a master.
const QString kNoMasterText = "нет Modbus-мастера на открытом порту";
const QString kNoMaster = "Ошибка: " + kNoMasterText;

}  // namespace

class TestMeterGuard : public QObject {
  Q_OBJECT

 private slots:
  void no_connection_data();
  void no_connection();
  void port_open_without_master_data();
  void port_open_without_master();
};

void TestMeterGuard::no_connection_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("showsDisconnect");
  QTest::addColumn<bool>("portWasOpen");

  const QList<QPair<QString, bool>> handlers = {
      {key::kVersionButton, true},       {key::kReadFlowButton, false},
      {key::kReadVelocityButton, false}, {key::kReadVolumeButton, false},
      {key::kReadKqButton, true},        {key::kWriteKqButton, true},
      {key::kReadKfButton, true},        {key::kWriteKfButton, true},
      {key::kReadDnButton, true},        {key::kWriteDnButton, true},
      {key::kReadFieldTypeButton, true}, {key::kWriteFieldTypeButton, true},
      {key::kReadAllButton, true}};
  for (const auto& [button, showsDisconnect] : handlers) {
    QTest::addRow("%s never opened", qPrintable(button)) << button << showsDisconnect << false;
    QTest::addRow("%s closed", qPrintable(button)) << button << showsDisconnect << true;
  }
}

void TestMeterGuard::no_connection() {
  QFETCH(QString, button);
  QFETCH(bool, showsDisconnect);
  QFETCH(bool, portWasOpen);

  ProgramSession session(
      {}, portWasOpen ? ProgramSession::Line::Connected : ProgramSession::Line::NotConnected);
  REQUIRE_READY(session);
  if (portWasOpen) session.press(key::kConnectButton);  // disconnect
  fill_valid_inputs(session);
  session.type(key::kStatusBar, "marker");
  session.type(key::kStatusBar2, "marker");
  session.forgetSoFar();
  session.press(button);

  // Read All posts nothing: each posted read would add a line of its own.
  QCOMPARE(session.finishConsole(), QStringList{"no connection"});
  QCOMPARE(session.requests(), QStringList{});
  QCOMPARE(session.text(key::kStatusBar2),
           showsDisconnect ? QString("Отключено") : QString("marker"));
  // Status bar 2 tells it; status bar 1 is left alone.
  QCOMPARE(session.text(key::kStatusBar), QString("marker"));
  QVERIFY(session.program().queue().empty());
}

void TestMeterGuard::port_open_without_master_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QStringList>("console");

  QTest::newRow("version") << key::kVersionButton << QStringList{kNoMasterText};
  for (const char* read :
       {key::kReadFlowButton, key::kReadVelocityButton, key::kReadVolumeButton, key::kReadKqButton,
        key::kReadKfButton, key::kReadDnButton, key::kReadFieldTypeButton})
    QTest::newRow(read) << read << QStringList{kNoMaster};
  QTest::newRow("kq write") << key::kWriteKqButton << QStringList{"1", "10000", "error number"};
  QTest::newRow("kf write") << key::kWriteKfButton << QStringList{"1", "10000", kNoMaster};
  QTest::newRow("dn write") << key::kWriteDnButton << QStringList{kNoMaster};
  QTest::newRow("field type write") << key::kWriteFieldTypeButton << QStringList{kNoMaster};
  QStringList readAll = {"Read All"};
  for (int i = 0; i < 7; ++i) readAll << kNoMaster;
  QTest::newRow("read all") << key::kReadAllButton << readAll;
}

void TestMeterGuard::port_open_without_master() {
  QFETCH(QString, button);
  QFETCH(QStringList, console);

  // As when the master could not be created at the first connection: the
  // port is open and there is no master to use.
  ProgramSession session({}, ProgramSession::Line::NotConnected);
  REQUIRE_READY(session);
  const LineSettingsInput line{"19200", session.meter().portPath().toStdString(), "1", "8", "N",
                               "0"};
  const Status opened = session.state().link.connect(line);
  QVERIFY2(opened.ok(), opened.ok() ? "" : opened.failure().text.c_str());
  QVERIFY(!session.state().link.master());
  fill_valid_inputs(session);
  session.type(key::kStatusBar, "before");
  session.press(button);

  QCOMPARE(session.finishConsole(), console);
  QCOMPARE(session.requests(), QStringList{});
  // The missing master fails the first request of every handler, which
  // status bar 1 shows.
  QCOMPARE(session.text(key::kStatusBar), QString("Запрос к адресу 1 не выполнен"));
  QCOMPARE(element<QLabel>(session.program().mainwindow(), key::kStatusBar)->toolTip(),
           QString("Запрос к ведомому с адресом 1 не выполнен: ") + kNoMasterText);
}

QTEST_MAIN(TestMeterGuard)
#include "test_meter_guard.moc"

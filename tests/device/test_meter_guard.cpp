// The connection guard of every device handler, and the port that is open
// without a Modbus master.

#include <QtTest>

#include "device/request_rules.h"
#include "link/modbus_master.h"
#include "meter_session.h"

namespace {

// A value each write handler would accept, so that only the guard or the
// missing master stops it.
void fill_valid_inputs(MeterSession& session) {
  session.type("-COEFF_KQ-", "1");
  session.type("-COEFF_KF-", "1");
  session.type("-DNTYPE-", "100");
  session.type("-FIELDTYPE-", "Type2");
}

const QString kNoMaster = QString("Ошибка: ") + kNoMasterText;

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
      {"-VERSION-", true},      {"-READFLOW-", false},     {"-READVELOCITY-", false},
      {"-READVOLUME-", false},  {"-READCOEFF_KQ-", true},  {"-WRITECOEFF_KQ-", true},
      {"-READCOEFF_KF-", true}, {"-WRITECOEFF_KF-", true}, {"-READDN-", true},
      {"-WRITEDN-", true},      {"-READFIELDTYPE-", true}, {"-WRITEFIELDTYPE-", true},
      {"Read All", true}};
  for (const auto& [button, showsDisconnect] : handlers) {
    QTest::addRow("%s never opened", qPrintable(button)) << button << showsDisconnect << false;
    QTest::addRow("%s closed", qPrintable(button)) << button << showsDisconnect << true;
  }
}

void TestMeterGuard::no_connection() {
  QFETCH(QString, button);
  QFETCH(bool, showsDisconnect);
  QFETCH(bool, portWasOpen);

  MeterSession session(
      {}, portWasOpen ? MeterSession::Line::Connected : MeterSession::Line::NotConnected);
  REQUIRE_READY(session);
  if (portWasOpen) session.press("-CONNECT-");  // disconnect
  fill_valid_inputs(session);
  session.type("-STATUSBAR2-", "marker");
  session.forgetSoFar();
  session.press(button);

  // Read All posts nothing: each posted read would add a line of its own.
  QCOMPARE(session.finishConsole(), QStringList{"no connection"});
  QCOMPARE(session.requests(), QStringList{});
  QCOMPARE(session.text("-STATUSBAR2-"),
           showsDisconnect ? QString("Отключено") : QString("marker"));
  QVERIFY(session.program().queue().empty());
}

void TestMeterGuard::port_open_without_master_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QStringList>("console");

  QTest::newRow("version") << "-VERSION-" << QStringList{kNoMasterText};
  for (const char* read : {"-READFLOW-", "-READVELOCITY-", "-READVOLUME-", "-READCOEFF_KQ-",
                           "-READCOEFF_KF-", "-READDN-", "-READFIELDTYPE-"})
    QTest::newRow(read) << read << QStringList{kNoMaster};
  QTest::newRow("kq write") << "-WRITECOEFF_KQ-" << QStringList{"1", "10000", "error number"};
  QTest::newRow("kf write") << "-WRITECOEFF_KF-" << QStringList{"1", "10000", kNoMaster};
  QTest::newRow("dn write") << "-WRITEDN-" << QStringList{kNoMaster};
  QTest::newRow("field type write") << "-WRITEFIELDTYPE-" << QStringList{kNoMaster};
  QStringList readAll = {"Read All"};
  for (int i = 0; i < 7; ++i) readAll << kNoMaster;
  QTest::newRow("read all") << "Read All" << readAll;
}

void TestMeterGuard::port_open_without_master() {
  QFETCH(QString, button);
  QFETCH(QStringList, console);

  MeterSession session;
  REQUIRE_READY(session);
  // As when the master could not be created at connection: the port is open
  // and there is no master to use.
  session.state().master.reset();
  fill_valid_inputs(session);
  session.type("-STATUSBAR-", "before");
  session.press(button);

  QCOMPARE(session.finishConsole(), console);
  QCOMPARE(session.requests(), QStringList{});
  QCOMPARE(session.text("-STATUSBAR-"), QString("before"));
}

QTEST_MAIN(TestMeterGuard)
#include "test_meter_guard.moc"

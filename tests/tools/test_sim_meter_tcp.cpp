// The simulated meter as a Modbus TCP server, as a plain libmodbus TCP master
// sees it: the same registers, rules and faults as on the line, the address
// it prints, one client after another, and the hang-up.

#include <QRegularExpression>
#include <QTest>

#include "documented_registers.h"
#include "modbus_test_master.h"
#include "register_steps.h"
#include "sim_meter_process.h"

// Runs the simulated meter in TCP mode and drives it with a Modbus TCP master at the address the
// meter reports. One table of request steps covers reads, the write enable, slave addresses and
// faults, each row on its own meter. Two further tests cover the life of the connection: several
// clients in turn on one meter, and a meter that closes the connection and exits after a set
// number of answers.
class TestSimMeterTcp : public QObject {
  Q_OBJECT

 private slots:
  void serves_like_the_line_data();
  void serves_like_the_line();
  void prints_its_address_and_takes_one_client_after_another();
  void hang_up_closes_the_connection_and_ends();
};

void TestSimMeterTcp::serves_like_the_line_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QStringList>("steps");

  const QString enable = QString("w63=%1 ok").arg(documented::kWriteEnableCode);
  // Only the serial number is pinned; 10602 is the version the meter reports by default.
  QTest::newRow("reads") << QStringList{"--set", "53=4321"}
                         << QStringList{"r53 4321", "r51 10602", "r4112+4 ok", "r4120+4 ok"};
  QTest::newRow("a write after the write enable is stored")
      << QStringList{} << QStringList{enable, "w28=5000 ok", "r28 5000"};
  QTest::newRow("a write without the write enable is refused")
      << QStringList{} << QStringList{"w28=5000 x4", "r28 10000", "r63 x2"};
  QTest::newRow("an ignored write")
      << QStringList{"--ignore-writes"} << QStringList{enable, "w28=5000 ok", "r28 10000"};
  // A prefix such as 17: sets the slave address of one step. Address 5 is not served and gets no
  // answer at all, and the last step shows that address 3 still works after that timeout.
  QTest::newRow("the unit id is the slave address")
      << QStringList{"--slave", "3,17"}
      << QStringList{"3:r53 1234", "17:r53 1251", "5:r53 timeout", "3:r53 1234"};
  // The fault is bound to register 53, so a read of 51 on the same connection is answered
  // normally.
  QTest::newRow("silent, then the next request is answered")
      << QStringList{"--silent@53"} << QStringList{"r53 timeout", "r51 10602"};
  QTest::newRow("exception fault")
      << QStringList{"--exception", "6@26"} << QStringList{"r26 x6", "r51 10602"};
  // One frame that the master rejects, nothing left over for the next answer.
  QTest::newRow("garbage") << QStringList{"--garbage@53"} << QStringList{"r53 failed", "r51 10602"};
}

// The master checks each answer's transaction id, so every answered step also
// shows that the answer carries the request's.
void TestSimMeterTcp::serves_like_the_line() {
  QFETCH(QStringList, arguments);
  QFETCH(QStringList, steps);

  SimMeterProcess meter = SimMeterProcess::tcp(arguments);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // The 200 ms timeout keeps the rows that expect no answer short.
  ModbusTestMaster master(ModbusTestMaster::TcpAddress{meter.tcpAddress()}, 1, 200);
  QVERIFY2(master.isConnected(), qPrintable(master.lastErrorText()));
  for (const QString& step : steps) {
    const QString mismatch = run_step(master, step);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
  }
}

void TestSimMeterTcp::prints_its_address_and_takes_one_client_after_another() {
  SimMeterProcess meter = SimMeterProcess::tcp({"--set", "53=4321"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // The anchors demand the whole text to be the loopback address and a port number, with nothing
  // before or after.
  const auto printed = QRegularExpression("^127\\.0\\.0\\.1:(\\d+)$").match(meter.tcpAddress());
  QVERIFY2(printed.hasMatch(), qPrintable(meter.tcpAddress()));
  QVERIFY(printed.captured(1).toInt() > 0);
  // A meter in TCP mode has no pseudo-terminal, so its port path stays empty.
  QVERIFY(meter.portPath().isEmpty());

  for (int client = 0; client < 3; ++client) {
    ModbusTestMaster master(ModbusTestMaster::TcpAddress{meter.tcpAddress()});
    QVERIFY2(master.isConnected(), qPrintable(master.lastErrorText()));
    const auto serial = master.read(documented::kSerialNumber, 1);
    QVERIFY2(serial, qPrintable(QString("client %1: %2").arg(client).arg(master.lastErrorText())));
    QCOMPARE(serial->front(), 4321);
  }
  QVERIFY(meter.isRunning());
  QCOMPARE(meter.requests().size(), 3);
}

void TestSimMeterTcp::hang_up_closes_the_connection_and_ends() {
  SimMeterProcess meter = SimMeterProcess::tcp({"--hangup", "1"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // The long timeout helps to tell a closed connection from a silent meter: a close is noticed at
  // once, while silence would last the full 2000 ms and give ETIMEDOUT.
  ModbusTestMaster master(ModbusTestMaster::TcpAddress{meter.tcpAddress()}, 1, 2000);
  QVERIFY(master.isConnected());

  // With --hangup 1 the first request is still answered, and the second meets the closed
  // connection.
  QVERIFY2(master.read(documented::kSerialNumber, 1), qPrintable(master.lastErrorText()));
  QVERIFY(!master.read(documented::kSerialNumber, 1));
  QVERIFY2(master.lastError() != ETIMEDOUT, qPrintable(master.lastErrorText()));
  QVERIFY(meter.waitForExit(3000));
  // Exiting after the hang-up is the planned end, so it must leave no error text.
  QVERIFY2(meter.errorString().isEmpty(), qPrintable(meter.errorString()));
  // With the process gone nothing listens on that address any more, so a new connection must fail.
  ModbusTestMaster again(ModbusTestMaster::TcpAddress{meter.tcpAddress()});
  QVERIFY(!again.isConnected());
}

QTEST_GUILESS_MAIN(TestSimMeterTcp)
#include "test_sim_meter_tcp.moc"

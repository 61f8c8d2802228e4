// The library's bus scan against the simulated meter on a pseudo-terminal:
// every rate at an address before the next address, on one open port; each
// meter found at its own rate; a stop, --first and a vanished line end it
// with what was found kept; an answer that comes after its probe timed out
// goes to its own address; what the scan changes is set back however it
// ends.

#include <QtTest>

#include <memory>

#include "device/bus_scan.h"
#include "link/modbus_master.h"
#include "link/serial_port.h"
#include "sim_meter_process.h"

namespace {

// The port opened once on the simulated meter and a master on it.
struct OpenLine {
  SerialPort port;
  std::unique_ptr<ModbusMaster> master;

  bool open(const QString& path, int baud) {
    if (!port.configure({std::to_string(baud), path.toStdString(), "1", "8", "N", "0"}).ok())
      return false;
    if (!port.open().ok()) return false;
    auto created = ModbusMaster::create(port);
    if (!created.ok()) return false;
    master = std::move(created.value());
    return true;
  }
};

ScanPlan plan_of(std::vector<int> slaves, std::vector<int> bauds, bool first = false) {
  return {std::move(slaves), std::move(bauds), std::chrono::milliseconds(20), first};
}

QList<QPair<int, int>> found_of(const BusScan& scan) {
  QList<QPair<int, int>> found;
  for (const FoundMeter& meter : scan.found()) found.append({meter.slave, meter.baud});
  return found;
}

}  // namespace

class TestBusScan : public QObject {
  Q_OBJECT

 private slots:
  void every_rate_at_an_address_before_the_next();
  void first_and_stop_end_the_scan();
  void a_vanished_line_ends_the_scan_and_keeps_the_meter_found();
  void late_answers_go_to_their_own_address_data();
  void late_answers_go_to_their_own_address();
  void what_the_scan_changes_is_set_back_data();
  void what_the_scan_changes_is_set_back();
};

// Two meters at 9600 baud; the port is opened at 19200 and never reopened.
void TestBusScan::every_rate_at_an_address_before_the_next() {
  SimMeterProcess meter({"--slave", "3,17", "--baud", "9600"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 19200));
  BusScan scan(line.port, *line.master, plan_of({2, 3, 17}, {19200, 9600}));
  QCOMPARE(scan.total(), std::size_t{6});

  QList<QPair<int, int>> order;
  while (!scan.done()) {
    const ScanProbe planned = scan.current();
    const ProbeOutcome outcome = scan.next();
    QCOMPARE(outcome.probe.slave, planned.slave);
    QCOMPARE(outcome.probe.baud, planned.baud);
    QVERIFY(!outcome.failure);
    order.append({outcome.probe.slave, outcome.probe.baud});
  }
  QCOMPARE(order, (QList<QPair<int, int>>{
                      {2, 19200}, {2, 9600}, {3, 19200}, {3, 9600}, {17, 19200}, {17, 9600}}));
  QVERIFY(scan.complete());
  QVERIFY(!scan.lineFailure());
  QVERIFY(line.port.isOpen());
  QCOMPARE(found_of(scan), (QList<QPair<int, int>>{{3, 9600}, {17, 9600}}));
  QCOMPARE(scan.found()[0].identification.serialNumber, std::uint16_t{1234});
  QCOMPARE(scan.found()[1].identification.serialNumber, std::uint16_t{1234 + 17});
  QVERIFY(scan.found()[1].serialRead);
  QCOMPARE(scan.found()[1].identification.versionText, std::string("01.06.02"));
  // The line carried to the meters only what was sent at their rate.
  QCOMPARE(meter.requests(),
           (QStringList{
               "slave=2 function=3 address=51 count=1", "slave=3 function=3 address=51 count=1",
               "slave=3 function=3 address=53 count=1", "slave=17 function=3 address=51 count=1",
               "slave=17 function=3 address=53 count=1"}));
}

void TestBusScan::first_and_stop_end_the_scan() {
  SimMeterProcess meter({"--slave", "3,17"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 19200));

  BusScan first(line.port, *line.master, plan_of({1, 3, 17}, {19200}, true));
  while (!first.done()) (void)first.next();
  QVERIFY(first.complete());
  QCOMPARE(found_of(first), (QList<QPair<int, int>>{{3, 19200}}));
  QCOMPARE(first.probed(), std::size_t{2});

  // A stop between probes: nothing more is sent, and the scan is not complete.
  meter.clearRequests();
  BusScan stopped(line.port, *line.master, plan_of({3, 17}, {19200, 9600}));
  const ProbeOutcome outcome = stopped.next();
  QVERIFY(outcome.found);
  stopped.stop();
  QVERIFY(stopped.done());
  QVERIFY(!stopped.complete());
  QCOMPARE(stopped.probed(), std::size_t{1});
  QCOMPARE(found_of(stopped), (QList<QPair<int, int>>{{3, 19200}}));
  QCOMPARE(meter.requests().size(), 2);
}

// The meter hangs up at the probe after the one that found it: the scan
// ends there, not complete, with the meter kept and the failure named.
void TestBusScan::a_vanished_line_ends_the_scan_and_keeps_the_meter_found() {
  SimMeterProcess meter({"--slave", "3", "--hangup", "2"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 19200));
  BusScan scan(line.port, *line.master, plan_of({3, 4}, {19200, 9600}));
  QVERIFY(scan.next().found);
  const ProbeOutcome gone = scan.next();
  QVERIFY(!gone.found);
  QVERIFY(gone.failure);
  QCOMPARE(gone.failure->kind, FailureKind::PortGone);
  QVERIFY(scan.done());
  QVERIFY(!scan.complete());
  QVERIFY(scan.lineFailure());
  QCOMPARE(found_of(scan), (QList<QPair<int, int>>{{3, 19200}}));
}

// A meter that answers 80 ms after a probe that waits 50 ms after its line
// time: its answer comes after the probe timed out, in place of the next
// probe's answer or (at the end) while the scan listens for it.
void TestBusScan::late_answers_go_to_their_own_address_data() {
  QTest::addColumn<QStringList>("meterArguments");
  QTest::addColumn<QList<int>>("slaves");
  QTest::addColumn<QList<int>>("bauds");
  QTest::addColumn<QStringList>("late");   // "slave baud" and what the answer was
  QTest::addColumn<QStringList>("found");  // "slave baud", "late" when it was
  QTest::addColumn<bool>("first");

  const QList<int> oneRate{19200};
  QTest::newRow("a slow meter, and a meter at the next address")
      << QStringList{"--slave", "3,4", "--late", "80@3:51"} << QList<int>{2, 3, 4, 5} << oneRate
      << QStringList{"3 19200 meter"} << QStringList{"3 19200 late", "4 19200"} << false;
  QTest::newRow("a slow exception")
      << QStringList{"--slave", "3,4", "--late", "80@3:51", "--exception", "4@3:51"}
      << QList<int>{2, 3, 4, 5} << oneRate << QStringList{"3 19200 exception 4"}
      << QStringList{"4 19200"} << false;
  QTest::newRow("a slow answer with a bad CRC")
      << QStringList{"--slave", "3,4", "--late", "80@3:51", "--bad-crc@3:51"}
      << QList<int>{2, 3, 4, 5} << oneRate << QStringList{"3 19200 crc"} << QStringList{"4 19200"}
      << false;
  QTest::newRow("a slow meter at the last address")
      << QStringList{"--slave", "3", "--late", "80@51"} << QList<int>{2, 3} << oneRate
      << QStringList{"3 19200 meter"} << QStringList{"3 19200 late"} << false;
  // On the pseudo-terminal the answer arrives whole at the next rate, as the
  // bytes still in a USB adapter would.
  QTest::newRow("a slow meter whose answer comes after the rate changed")
      << QStringList{"--slave", "3", "--baud", "19200", "--late", "80@51"} << QList<int>{3}
      << QList<int>{19200, 9600} << QStringList{"3 19200 meter"} << QStringList{"3 19200 late"}
      << false;
  // The slow meter is the first meter found: the probe it displaced is not
  // made again.
  QTest::newRow("a slow meter is the first one")
      << QStringList{"--slave", "3,4", "--late", "80@3:51"} << QList<int>{2, 3, 4, 5} << oneRate
      << QStringList{"3 19200 meter"} << QStringList{"3 19200 late"} << true;
}

void TestBusScan::late_answers_go_to_their_own_address() {
  QFETCH(QStringList, meterArguments);
  QFETCH(QList<int>, slaves);
  QFETCH(QList<int>, bauds);
  QFETCH(QStringList, late);
  QFETCH(QStringList, found);
  QFETCH(bool, first);
  SimMeterProcess meter(meterArguments);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), bauds.front()));
  ScanPlan plan = plan_of({slaves.begin(), slaves.end()}, {bauds.begin(), bauds.end()}, first);
  plan.probeTimeout = std::chrono::milliseconds(50);
  BusScan scan(line.port, *line.master, plan);

  QStringList lateSeen;
  while (!scan.done()) {
    const ProbeOutcome outcome = scan.next();
    // Nothing is blamed on the address probed.
    QVERIFY2(!outcome.failure, outcome.failure ? outcome.failure->text.c_str() : "");
    for (const LateAnswer& answer : outcome.late) {
      QString seen = QString("%1 %2 ").arg(answer.probe.slave).arg(answer.probe.baud);
      if (answer.found)
        seen += "meter";
      else if (answer.failure->kind == FailureKind::Exception)
        seen += QString("exception %1").arg(answer.failure->exceptionCode);
      else if (answer.failure->kind == FailureKind::Crc)
        seen += "crc";
      else
        seen += QString::fromStdString(answer.failure->text);
      lateSeen << seen;
      // It came after its probe had waited its whole time.
      QVERIFY(answer.after > scan.probeTimeout());
    }
  }
  QVERIFY(scan.complete());
  QCOMPARE(lateSeen, late);
  QStringList foundSeen;
  for (const FoundMeter& meter : scan.found()) {
    foundSeen << QString("%1 %2").arg(meter.slave).arg(meter.baud) +
                     (meter.lateAfter ? " late" : "");
    // A meter that answered in time is read whole.
    QCOMPARE(meter.serialRead, !meter.lateAfter);
    QCOMPARE(meter.identification.versionText, std::string("01.06.02"));
  }
  QCOMPARE(foundSeen, found);
}

void TestBusScan::what_the_scan_changes_is_set_back_data() {
  QTest::addColumn<QString>("end");
  QTest::newRow("completed") << "completed";
  QTest::newRow("stopped") << "stopped";
  QTest::newRow("destroyed unfinished") << "destroyed";
}

// The port is opened at the meter's 9600 baud and the scan tries 19200 only,
// with its own timeout and no wait for a quiet line: afterwards the master
// and the port are as they were, and the meter answers at once.
void TestBusScan::what_the_scan_changes_is_set_back() {
  QFETCH(QString, end);
  SimMeterProcess meter({"--baud", "9600"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 9600));
  QVERIFY(line.master->setResponseTimeout(std::chrono::seconds(2)).ok());
  {
    BusScan scan(line.port, *line.master, plan_of({1, 2, 3}, {19200}));
    QVERIFY(!line.master->quietAfterTimeout());
    (void)scan.next();
    QCOMPARE(line.port.settings().baudRate, 19200);
    if (end == "completed")
      while (!scan.done()) (void)scan.next();
    else if (end == "stopped")
      scan.stop();
    QCOMPARE(scan.done(), end != "destroyed");
    QVERIFY(scan.found().empty());
  }
  QCOMPARE(line.master->responseTimeout(), std::chrono::microseconds(std::chrono::seconds(2)));
  QVERIFY(line.master->quietAfterTimeout());
  QCOMPARE(line.port.settings().baudRate, 9600);
  Meter meter1(line.master.get(), 1, 0);
  const auto serial = meter1.readSerialNumber();
  QVERIFY2(serial.ok(), serial.ok() ? "" : serial.failure().text.c_str());
  QCOMPARE(serial.value(), std::uint16_t{1234});
}

QTEST_GUILESS_MAIN(TestBusScan)
#include "test_bus_scan.moc"

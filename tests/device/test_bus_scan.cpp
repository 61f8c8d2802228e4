// The library's bus scan against the simulated meter on a pseudo-terminal:
// every rate at an address before the next address, on one open port; each
// meter found at its own rate; a stop, --first and a vanished line end it
// with what was found kept.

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

QTEST_GUILESS_MAIN(TestBusScan)
#include "test_bus_scan.moc"

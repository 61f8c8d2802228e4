// The library's snapshot workflow against the simulated meter on a
// pseudo-terminal: every value read comes back with its register, slave and
// time; a restore writes only what differs, each with the write enable and a
// read-back; another meter is written only after the caller agreed; a stop or
// a write that failed on the line leaves the rest listed as not written.

#include <QtTest>

#include <chrono>
#include <memory>

#include "device/snapshot_workflow.h"
#include "documented_registers.h"
#include "link/modbus_master.h"
#include "link/serial_port.h"
#include "sim_meter_process.h"

using namespace documented;

namespace {

// The port opened on the simulated meter and a master on it.
struct OpenLine {
  SerialPort port;
  std::unique_ptr<ModbusMaster> master;

  bool open(const QString& path) {
    if (!port.configure({"19200", path.toStdString(), "1", "8", "N", "0"}).ok()) return false;
    if (!port.open().ok()) return false;
    auto created = ModbusMaster::create(port);
    if (!created.ok()) return false;
    master = std::move(created.value());
    return master->setResponseTimeout(std::chrono::seconds(2)).ok();
  }
};

QString read_of(int slave, int address) {
  return QString("slave=%1 function=3 address=%2 count=1").arg(slave).arg(address);
}
QString write_of(int slave, int address, int value) {
  return QString("slave=%1 function=6 address=%2 value=%3").arg(slave).arg(address).arg(value);
}
// A parameter write as the meter must see it: the enable, the value, the read-back.
QStringList checked_write_of(int slave, int address, int value) {
  return {write_of(slave, kWriteEnable, kWriteEnableCode), write_of(slave, address, value),
          read_of(slave, address)};
}

QList<int> addresses_of(const std::vector<MeterReading>& readings) {
  QList<int> addresses;
  for (const MeterReading& reading : readings) addresses.append(reading.address);
  return addresses;
}

QStringList names_of(const std::vector<ParameterComparison>& steps) {
  QStringList names;
  for (const ParameterComparison& step : steps)
    names.append(QString::fromLatin1(parameter_info(step.parameter).name.data(),
                                     static_cast<int>(parameter_info(step.parameter).name.size())));
  return names;
}

// The meter's snapshot as it is now, through the workflow's own take.
Snapshot taken(Meter& meter) {
  std::optional<Parameter> failed;
  const auto snapshot = take_snapshot(meter, "test", "2026-12-16T09:30:00Z", &failed);
  if (!snapshot) qWarning("%s", snapshot.failure().text.c_str());
  return snapshot ? snapshot.value() : Snapshot{};
}

// The meter's values in the simulated meter's terms: version 01.06.02, kq
// 0.57, kf 1, DN 50, field type Type2.
const QStringList kPinned = {"--set",    "51=10602", "--set", "28=5700", "--set",
                             "31=10000", "--set",    "3=11",  "--set",   "26=1"};

}  // namespace

class TestSnapshotWorkflow : public QObject {
  Q_OBJECT

 private slots:
  void take_hands_back_every_value_with_its_slave_and_time();
  void restore_writes_what_differs_with_the_enable_and_a_read_back();
  void another_meter_is_written_only_after_the_caller_agrees();
  void a_cut_restore_lists_what_it_did_not_write_data();
  void a_cut_restore_lists_what_it_did_not_write();
};

void TestSnapshotWorkflow::take_hands_back_every_value_with_its_slave_and_time() {
  SimMeterProcess sim(QStringList{"--slave", "3"} + kPinned);
  QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
  OpenLine line;
  QVERIFY(line.open(sim.portPath()));
  Meter meter(line.master.get(), 3, kWriteEnableCode);

  std::vector<MeterReading> readings;
  std::optional<Parameter> failed;
  const auto before = std::chrono::system_clock::now();
  const auto snapshot = take_snapshot(meter, "test", "2026-12-16T09:30:00Z", &failed, &readings);
  const auto after = std::chrono::system_clock::now();
  QVERIFY2(snapshot, snapshot ? "" : snapshot.failure().text.c_str());
  QCOMPARE(snapshot.value().meter.serialNumber, std::uint16_t{1234});

  QCOMPARE(addresses_of(readings),
           (QList<int>{kSwVersion, kSerialNumber, kCoeffKq, kCoeffKf, kDn, kFieldType}));
  const QList<int> values = {10602, 1234, 5700, 10000, 11, 1};
  for (int i = 0; i < values.size(); ++i) {
    const MeterReading& reading = readings[static_cast<std::size_t>(i)];
    QCOMPARE(int{reading.value}, values[i]);
    QCOMPARE(reading.slave, 3);
    QVERIFY(reading.readAt >= before && reading.readAt <= after);
    if (i > 0) QVERIFY(reading.readAt >= readings[static_cast<std::size_t>(i) - 1].readAt);
  }
  QCOMPARE(sim.requests(),
           (QStringList{read_of(3, kSwVersion), read_of(3, kSerialNumber), read_of(3, kCoeffKq),
                        read_of(3, kCoeffKf), read_of(3, kDn), read_of(3, kFieldType)}));
}

void TestSnapshotWorkflow::restore_writes_what_differs_with_the_enable_and_a_read_back() {
  SimMeterProcess sim(kPinned);
  QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
  OpenLine line;
  QVERIFY(line.open(sim.portPath()));
  Meter meter(line.master.get(), 1, kWriteEnableCode);
  Snapshot snapshot = taken(meter);
  snapshot.raw = {10000, 10000, 14, 1};  // kq 1 and DN 100 differ from the meter's
  sim.clearRequests();

  SnapshotWorkflow work(meter, snapshot);
  QVERIFY(work.checkMeter());
  QVERIFY(!work.otherMeter());
  Parameter failed = Parameter::Kq;
  QVERIFY(work.readParameters(&failed));
  QCOMPARE(names_of(work.comparison()), (QStringList{"kq", "kf", "dn", "field-type"}));
  QCOMPARE(names_of(work.plan()), (QStringList{"kq", "dn"}));
  QCOMPARE(work.plan()[0].meter, std::uint16_t{5700});

  QList<int> shown;
  const auto outcome =
      work.restore({nullptr, [&](const ParameterWrite& write) { shown.append(write.written); }});
  QVERIFY2(outcome, outcome ? "" : outcome.failure().text.c_str());
  QVERIFY(outcome.value().complete());
  QCOMPARE(shown, (QList<int>{10000, 14}));
  for (const ParameterWrite& write : outcome.value().writes) QVERIFY(write.matches());
  QCOMPARE(sim.requests(),
           (QStringList{read_of(1, kSerialNumber), read_of(1, kCoeffKq), read_of(1, kCoeffKf),
                        read_of(1, kDn), read_of(1, kFieldType)} +
            checked_write_of(1, kCoeffKq, 10000) + checked_write_of(1, kDn, 14)));
  // The check, the four parameters and the two read-backs, the last the
  // meter's values now.
  QCOMPARE(addresses_of(work.readings()),
           (QList<int>{kSerialNumber, kCoeffKq, kCoeffKf, kDn, kFieldType, kCoeffKq, kDn}));
  QCOMPARE(int{work.readings()[5].value}, 10000);
  QCOMPARE(int{work.readings()[6].value}, 14);
}

void TestSnapshotWorkflow::another_meter_is_written_only_after_the_caller_agrees() {
  SimMeterProcess sim(kPinned);
  QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
  OpenLine line;
  QVERIFY(line.open(sim.portPath()));
  Meter meter(line.master.get(), 1, kWriteEnableCode);
  Snapshot snapshot = taken(meter);
  snapshot.meter.serialNumber = 999;
  snapshot.raw[1] = 20000;  // kf 2
  sim.clearRequests();

  SnapshotWorkflow work(meter, snapshot);
  QVERIFY(!work.restore());  // not even checked yet
  QVERIFY(work.checkMeter());
  QVERIFY(work.otherMeter());
  QCOMPARE(work.serialNumber(), std::uint16_t{1234});
  QCOMPARE(
      *work.otherMeterText(),
      std::string("the snapshot is of the meter with serial number 999, this meter's is 1234"));
  Parameter failed = Parameter::Kq;
  QVERIFY(work.readParameters(&failed));
  QCOMPARE(names_of(work.plan()), QStringList{"kf"});
  const auto refused = work.restore();
  QVERIFY(!refused);
  QVERIFY(refused.failure().text.ends_with("this meter's is 1234; nothing written"));
  QCOMPARE(sim.requests().filter("function=6"), QStringList{});

  work.agreeToOtherMeter();
  const auto agreed = work.restore();
  QVERIFY(agreed && agreed.value().complete());
  QCOMPARE(sim.requests().filter("function=6"),
           checked_write_of(1, kCoeffKf, 20000).filter("function=6"));
}

void TestSnapshotWorkflow::a_cut_restore_lists_what_it_did_not_write_data() {
  QTest::addColumn<QStringList>("faults");
  QTest::addColumn<int>("stopBeforeWrite");  // -1: never asked to stop
  QTest::addColumn<int>("writes");
  QTest::addColumn<bool>("lastFailed");
  QTest::addColumn<QStringList>("notWritten");
  QTest::addColumn<bool>("stopped");

  QTest::newRow("stopped before the second write")
      << QStringList{} << 1 << 1 << false << QStringList{"kf", "dn"} << true;
  // Answered: the check, four reads, kq's enable, value and read-back; the
  // line goes at kf's write enable.
  QTest::newRow("line gone at the second write")
      << QStringList{"--hangup", "8"} << -1 << 2 << true << QStringList{"dn"} << false;
}

void TestSnapshotWorkflow::a_cut_restore_lists_what_it_did_not_write() {
  QFETCH(QStringList, faults);
  QFETCH(int, stopBeforeWrite);
  QFETCH(int, writes);
  QFETCH(bool, lastFailed);
  QFETCH(QStringList, notWritten);
  QFETCH(bool, stopped);
  SimMeterProcess sim(kPinned + faults);
  QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
  OpenLine line;
  QVERIFY(line.open(sim.portPath()));
  Meter meter(line.master.get(), 1, kWriteEnableCode);
  Snapshot snapshot;  // not taken: --hangup counts every request
  snapshot.meter.serialNumber = 1234;
  snapshot.raw = {10000, 20000, 14, 1};  // kq, kf and DN differ

  SnapshotWorkflow work(meter, snapshot);
  QVERIFY(work.checkMeter());
  Parameter failed = Parameter::Kq;
  QVERIFY(work.readParameters(&failed));
  QCOMPARE(names_of(work.plan()), (QStringList{"kq", "kf", "dn"}));
  int made = 0;
  const auto outcome = work.restore(
      {[&] { return made == stopBeforeWrite; }, [&](const ParameterWrite&) { ++made; }});
  QVERIFY(outcome);
  QCOMPARE(int(outcome.value().writes.size()), writes);
  QCOMPARE(bool(outcome.value().writes.back().failure), lastFailed);
  QVERIFY(outcome.value().writes.front().matches());
  QCOMPARE(names_of(outcome.value().notWritten), notWritten);
  QCOMPARE(outcome.value().stopped, stopped);
  QVERIFY(!outcome.value().complete());
  // Nothing of the rest went out: kq's sequence whole, and at most kf's enable.
  QCOMPARE(sim.requests().filter(QString("address=%1 ").arg(kDn)), QStringList{read_of(1, kDn)});
}

QTEST_GUILESS_MAIN(TestSnapshotWorkflow)
#include "test_snapshot_workflow.moc"

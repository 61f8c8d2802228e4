// The simulated meter's side of a long soak run: faults drawn at random from
// a seed, and the answer log that tells what each request got.

#include <QTest>

#include "device/register_map.h"
#include "modbus_test_master.h"
#include "sim_meter_process.h"

namespace {

// Runs the meter program with random-fault rules, reads its serial register through a Modbus
// master and compares the meter's answer log with whole expected lines. Every expected line is
// this prefix plus an outcome, so it must match the one request the tests send. One test makes the
// draw certain to check each kind of fault; the other replays 40 draws to check the seed.
const QString kSerialRead = "slave=1 function=3 address=53 count=1 -> ";

}  // namespace

class SimMeterSoakTest : public QObject {
  Q_OBJECT

 private slots:
  void randomFaultOfEachKind_data();
  void randomFaultOfEachKind();
  void drawsFollowTheSeed();
};

// A rule is kind:per-mille, with a third field for the delay or exception code. 1000 hits every
// request and 0 none, so no row depends on chance.
void SimMeterSoakTest::randomFaultOfEachKind_data() {
  QTest::addColumn<QString>("rule");
  QTest::addColumn<int>("expectedError");  // 0: answered
  QTest::addColumn<QString>("logged");

  QTest::newRow("silent") << "silent:1000" << int(ETIMEDOUT) << "silent";
  // The 600 ms delay outlasts the master's 300 ms timeout, so the master sees a timeout although
  // the log shows the values.
  QTest::newRow("late") << "late:1000:600" << int(ETIMEDOUT) << "late=600 values=4321";
  QTest::newRow("exception") << "exception:1000:6" << int(EMBXSBUSY) << "exception=6";
  QTest::newRow("bad CRC") << "bad-crc:1000" << int(EMBBADCRC) << "bad-crc values=4321";
  QTest::newRow("garbage") << "garbage:1000" << int(EMBBADSLAVE) << "garbage";
  QTest::newRow("never") << "exception:0:6" << 0 << "values=4321";
}

void SimMeterSoakTest::randomFaultOfEachKind() {
  QFETCH(QString, rule);
  QFETCH(int, expectedError);
  QFETCH(QString, logged);

  SimMeterProcess meter({"--set", "53=4321", "--seed", "1", "--random-fault", rule});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath(), 1, 300);
  QVERIFY(master.isConnected());

  const bool answered = bool(master.read(reg::kSerialNumber, 1));
  QCOMPARE(answered, expectedError == 0);
  if (!answered) QCOMPARE(master.lastErrorText(), QString(modbus_strerror(expectedError)));
  QCOMPARE(meter.answers(), QStringList{kSerialRead + logged});
}

// The same seed and requests give the same faults; another seed others. The
// per-mille holds: some requests are hit, some are not.
void SimMeterSoakTest::drawsFollowTheSeed() {
  // Each call starts a new process, so its draws begin afresh from the seed. A failed start comes
  // back as a one-line list, which the size check then prints.
  auto faultsWith = [](const QString& seed) -> QStringList {
    SimMeterProcess meter(
        {"--seed", seed, "--random-fault", "exception:300:6", "--random-fault", "garbage:300"});
    if (!meter.isRunning()) return {meter.errorString()};
    ModbusTestMaster master(meter.portPath(), 1, 300);
    for (int i = 0; i < 40; ++i) master.read(reg::kSerialNumber, 1);
    return meter.answers();
  };
  const QStringList first = faultsWith("4711");
  const QStringList again = faultsWith("4711");
  const QStringList other = faultsWith("4712");

  // Checked before the lists are compared, since two failed starts could give equal lists.
  QVERIFY2(first.size() == 40, qPrintable(first.join(QChar(10))));
  QCOMPARE(again, first);
  QVERIFY(other != first);
  const auto hits = [&](const QString& outcome) { return first.count(kSerialRead + outcome); };
  const int clean = hits("values=1234");
  // The sum of 40 leaves no room for a line with any other outcome, such as two faults on one
  // request.
  QVERIFY2(clean > 0 && hits("exception=6") > 0 && hits("garbage") > 0 &&
               clean + hits("exception=6") + hits("garbage") == 40,
           qPrintable(first.join('\n')));
}

QTEST_GUILESS_MAIN(SimMeterSoakTest)
#include "sim_meter_soak_test.moc"

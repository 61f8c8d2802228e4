// The simulated meter's side of a long soak run: faults drawn at random from
// a seed, registers whose values never coincide, and the answer log that
// tells what each request got.

#include <QMap>
#include <QTest>

#include <cmath>

#include "documented_registers.h"
#include "modbus_test_master.h"
#include "sim_meter_process.h"

namespace {

const QString kSerialRead = "slave=1 function=3 address=53 count=1 -> ";

// The reads of one round: every readable register once.
struct Block {
  int address;
  int count;
};
constexpr Block kRound[] = {
    {documented::kDn, 1},       {documented::kFieldType, 1},     {documented::kCoeffKq, 1},
    {documented::kCoeffKf, 1},  {documented::kSwVersion, 1},     {documented::kSerialNumber, 1},
    {documented::kFlowRate, 4}, {documented::kVolumeInteger, 4},
};

QString answer_line(const Block& block, const std::vector<uint16_t>& values) {
  QStringList words;
  for (const uint16_t value : values) words << QString::number(value);
  return QString("slave=1 function=3 address=%1 count=%2 -> values=%3")
      .arg(block.address)
      .arg(block.count)
      .arg(words.join(','));
}

// Whether a register's raw value is valid for its kind; the floats and the
// volume are checked as whole values by the caller.
bool valid_raw(int address, uint16_t value) {
  switch (address) {
    case documented::kDn:
      return value <= 30;
    case documented::kFieldType:
      return value <= 2;
    case documented::kCoeffKq:
    case documented::kCoeffKf:
      return value <= documented::kCoefficientMax;
    default:
      return true;
  }
}

}  // namespace

class TestSimMeterSoak : public QObject {
  Q_OBJECT

 private slots:
  void random_fault_of_each_kind_data();
  void random_fault_of_each_kind();
  void draws_follow_the_seed();
  void distinct_values_never_share_and_move_on();
};

void TestSimMeterSoak::random_fault_of_each_kind_data() {
  QTest::addColumn<QString>("rule");
  QTest::addColumn<int>("expectedError");  // 0: answered
  QTest::addColumn<QString>("logged");

  QTest::newRow("silent") << "silent:1000" << int(ETIMEDOUT) << "silent";
  QTest::newRow("late") << "late:1000:600" << int(ETIMEDOUT) << "late=600 values=4321";
  QTest::newRow("exception") << "exception:1000:6" << int(EMBXSBUSY) << "exception=6";
  QTest::newRow("bad CRC") << "bad-crc:1000" << int(EMBBADCRC) << "bad-crc values=4321";
  QTest::newRow("garbage") << "garbage:1000" << int(EMBBADSLAVE) << "garbage";
  QTest::newRow("never") << "exception:0:6" << 0 << "values=4321";
}

void TestSimMeterSoak::random_fault_of_each_kind() {
  QFETCH(QString, rule);
  QFETCH(int, expectedError);
  QFETCH(QString, logged);

  SimMeterProcess meter({"--set", "53=4321", "--seed", "1", "--random-fault", rule});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath(), 1, 300);
  QVERIFY(master.isConnected());

  const bool answered = bool(master.read(documented::kSerialNumber, 1));
  QCOMPARE(answered, expectedError == 0);
  if (!answered) QCOMPARE(master.lastErrorText(), QString(modbus_strerror(expectedError)));
  QCOMPARE(meter.answers(), QStringList{kSerialRead + logged});
}

// The same seed and requests give the same faults; another seed others. The
// per-mille holds: some requests are hit, some are not.
void TestSimMeterSoak::draws_follow_the_seed() {
  auto faultsWith = [](const QString& seed) -> QStringList {
    SimMeterProcess meter(
        {"--seed", seed, "--random-fault", "exception:300:6", "--random-fault", "garbage:300"});
    if (!meter.isRunning()) return {meter.errorString()};
    ModbusTestMaster master(meter.portPath(), 1, 300);
    for (int i = 0; i < 40; ++i) master.read(documented::kSerialNumber, 1);
    return meter.answers();
  };
  const QStringList first = faultsWith("4711");
  const QStringList again = faultsWith("4711");
  const QStringList other = faultsWith("4712");

  QVERIFY2(first.size() == 40, qPrintable(first.join(QChar(10))));
  QCOMPARE(again, first);
  QVERIFY(other != first);
  const auto hits = [&](const QString& outcome) { return first.count(kSerialRead + outcome); };
  const int clean = hits("values=1234");
  QVERIFY2(clean > 0 && hits("exception=6") > 0 && hits("garbage") > 0 &&
               clean + hits("exception=6") + hits("garbage") == 40,
           qPrintable(first.join('\n')));
}

// A few rounds of reads: no value is ever seen in two registers, every
// register moves on from one round to the next (but the volume's high word,
// which steps on once in 80000 reads), each value is valid for its kind, the
// volume counts up, and the answer log has the values the master got.
void TestSimMeterSoak::distinct_values_never_share_and_move_on() {
  SimMeterProcess meter({"--distinct-values"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath());
  QVERIFY(master.isConnected());
  // A write is acted on, but what is read stays the register's own.
  QVERIFY(master.write(documented::kWriteEnable, documented::kWriteEnableCode));
  QVERIFY(master.write(documented::kCoeffKq, 5));

  QMap<uint16_t, int> owner;  // value -> the register it was seen in
  QMap<int, uint16_t> last;   // register -> its value in the round before
  QStringList expectedAnswers = meter.answers();
  double lastVolume = 0.0;
  for (int round = 0; round < 5; ++round) {
    for (const Block& block : kRound) {
      const auto values = master.read(block.address, block.count);
      QVERIFY2(values, qPrintable(master.lastErrorText()));
      expectedAnswers << answer_line(block, *values);
      for (int i = 0; i < block.count; ++i) {
        const int address = block.address + i;
        const uint16_t value = (*values)[i];
        const QString where =
            QString("round %1, register %2 = %3").arg(round).arg(address).arg(value);
        QVERIFY2(owner.value(value, address) == address, qPrintable(where + ", seen in another"));
        owner[value] = address;
        QVERIFY2(valid_raw(address, value), qPrintable(where));
        if (round > 0 && address != documented::kVolumeInteger) {
          QVERIFY2(last[address] != value, qPrintable(where + ", unchanged"));
        }
        last[address] = value;
      }
      if (block.address == documented::kFlowRate) {
        const float flow = words_to_float((*values)[0], (*values)[1]);
        const float velocity = words_to_float((*values)[2], (*values)[3]);
        QVERIFY2(std::isfinite(flow) && flow > 0.0f, qPrintable(QString::number(flow)));
        QVERIFY2(std::isfinite(velocity) && velocity > 0.0f, qPrintable(QString::number(velocity)));
      }
      if (block.address == documented::kVolumeInteger) {
        const float fraction = words_to_float((*values)[2], (*values)[3]);
        QVERIFY2(fraction >= 0.0f && fraction < 1.0f, qPrintable(QString::number(fraction)));
        const double volume = words_to_int32((*values)[0], (*values)[1]) + double(fraction);
        QVERIFY2(volume > lastVolume,
                 qPrintable(QString("%1 after %2").arg(volume).arg(lastVolume)));
        lastVolume = volume;
      }
    }
  }
  QCOMPARE(meter.answers(), expectedAnswers);
}

QTEST_GUILESS_MAIN(TestSimMeterSoak)
#include "test_sim_meter_soak.moc"

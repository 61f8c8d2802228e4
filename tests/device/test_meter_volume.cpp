// The volume read against the simulated meter: an integer part and a
// fraction in two requests, with the integer part read again after the
// fraction, so that a total that rolls over between the requests is never
// joined from two moments.

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "device/meter.h"
#include "documented_registers.h"
#include "link/modbus_master.h"
#include "link/serial_port.h"
#include "sim_meter_process.h"

namespace {

constexpr int kSlave = 1;

// The port opened on the simulated meter, a master on it counting the
// requests it sends, and the meter at slave 1.
struct OpenMeter {
  SerialPort port;
  std::unique_ptr<ModbusMaster> master;
  long requests = 0;

  bool open(const QString& path) {
    if (!port.configure({"19200", path.toStdString(), "1", "8", "N", "0"}).ok()) return false;
    if (!port.open().ok()) return false;
    auto created = ModbusMaster::create(port);
    if (!created.ok()) return false;
    master = std::move(created.value());
    master->setRequestObserver([this](const ModbusMaster::RequestRecord&) { ++requests; });
    return master->setResponseTimeout(std::chrono::seconds(1)).ok();
  }
  Meter meter() { return Meter(master.get(), kSlave, documented::kWriteEnableCode); }
};

QString integer_request() {
  return QString("slave=1 function=3 address=%1 count=2").arg(documented::kVolumeInteger);
}
QString fraction_request() {
  return QString("slave=1 function=3 address=%1 count=2").arg(documented::kVolumeFraction);
}

// The values of one register pair from an answer-log line, "... -> values=H,L".
bool pair_of(const QString& line, quint16* high, quint16* low) {
  const qsizetype at = line.indexOf("-> values=");
  if (at < 0) return false;
  const QStringList words = line.mid(at + 10).split(',');
  if (words.size() != 2) return false;
  *high = static_cast<quint16>(words[0].toUInt());
  *low = static_cast<quint16>(words[1].toUInt());
  return true;
}

double integer_of(quint16 high, quint16 low) {
  return static_cast<std::int32_t>((std::uint32_t{high} << 16) | low);
}

double fraction_of(quint16 high, quint16 low) {
  const std::uint32_t bits = (std::uint32_t{high} << 16) | low;
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

class TestMeterVolume : public QObject {
  Q_OBJECT

 private slots:
  void volume_is_read_in_one_piece_data();
  void volume_is_read_in_one_piece();
  void a_rolling_total_never_steps_back();
};

void TestMeterVolume::volume_is_read_in_one_piece_data() {
  QTest::addColumn<QStringList>("meterArguments");
  QTest::addColumn<int>("reads");      // volume reads in a row; the last one is checked
  QTest::addColumn<double>("volume");  // NaN: the read fails
  QTest::addColumn<QString>("failure");
  QTest::addColumn<QStringList>("requests");  // of the last read

  const QString i = integer_request();
  const QString f = fraction_request();
  const double failed = std::nan("");
  QTest::newRow("a total that stands still: three requests")
      << QStringList{"--set", "4120=0",     "--set", "4121=1234",
                     "--set", "4122=16128", "--set", "4123=0"}
      << 1 << 1234.5 << QString() << QStringList{i, f, i};
  // The distinct values move the integer part on every fourth read (its low
  // word from 40000) and the fraction at every read (its words from 0x3F00
  // and 60000). The first read of a fresh meter takes reads 0 to 2; the
  // second sees the integer part move between its integer reads 3 and 5,
  // and hold between 5 and 7: the fraction of read 6 belongs to the integer
  // part of read 5.
  QTest::newRow("the integer part moved once: five requests")
      << QStringList{"--distinct-values"} << 2
      << (integer_of(31, 40001) + fraction_of(0x3F00 + 6, 60000 + 6)) << QString()
      << QStringList{i, f, i, f, i};
  QTest::newRow("a total that never stands still")
      << QStringList{"--volume-rate", "1000000"} << 1 << failed
      << "the volume kept moving while it was read" << QStringList{i, f, i, f, i, f, i};
  QTest::newRow("the fraction refused") << QStringList{"--exception", "4@4122"} << 1 << failed
                                        << "Slave device or server failure" << QStringList{i, f};
  QTest::newRow("the line gone at the second integer read")
      << QStringList{"--hangup", "1@4120"} << 1 << failed << "" << QStringList{i, f, i};
}

void TestMeterVolume::volume_is_read_in_one_piece() {
  QFETCH(QStringList, meterArguments);
  QFETCH(int, reads);
  QFETCH(double, volume);
  QFETCH(QString, failure);
  QFETCH(QStringList, requests);
  SimMeterProcess sim(meterArguments);
  QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
  OpenMeter line;
  QVERIFY(line.open(sim.portPath()));
  Meter meter = line.meter();

  for (int read = 1; read < reads; ++read) QVERIFY(meter.readVolume().ok());
  sim.clearRequests();
  const auto read = meter.readVolume();
  QCOMPARE(sim.requests(), requests);
  if (!std::isnan(volume)) {
    QVERIFY2(read.ok(), read.ok() ? "" : read.failure().text.c_str());
    QCOMPARE(read.value(), volume);
    return;
  }
  QVERIFY(!read.ok());
  if (!failure.isEmpty()) QCOMPARE(QString::fromStdString(read.failure().text), failure);
}

// A total that rolls over to the next whole unit every 20 ms, from a meter
// that answers at once: thousands of reads, some of which see the integer
// part move while they read, and none of which steps back. A read that saw
// it move in each of its tries (the test held up for tens of milliseconds
// on a busy machine) fails with its own text and is no step back; any other
// failure fails the test. The meter's answer log shows what the two-request
// read of the same answers (the first integer part with the first fraction)
// would have given.
void TestMeterVolume::a_rolling_total_never_steps_back() {
  constexpr int kLeastSamples = 2000;
  constexpr int kMostReads = 20000;
  constexpr int kWantedRollOvers = 20;
  SimMeterProcess sim({"--at-once", "--volume-rate", "50"});
  QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
  OpenMeter line;
  QVERIFY(line.open(sim.portPath()));
  Meter meter = line.meter();

  QList<int> requestsOfRead;
  double last = -1e300;
  int samples = 0;    // reads that gave a volume
  int rollOvers = 0;  // of these, the ones that saw the integer part move and read again
  int keptMoving = 0;
  while (requestsOfRead.size() < kMostReads &&
         (samples < kLeastSamples || rollOvers < kWantedRollOvers)) {
    const long before = line.requests;
    const auto volume = meter.readVolume();
    requestsOfRead << static_cast<int>(line.requests - before);
    if (!volume.ok()) {
      QCOMPARE(QString::fromStdString(volume.failure().text),
               QString("the volume kept moving while it was read"));
      ++keptMoving;
      continue;
    }
    QVERIFY2(volume.value() >= last, qPrintable(QString("sample %1: %2 after %3")
                                                    .arg(samples)
                                                    .arg(volume.value(), 0, 'f', 6)
                                                    .arg(last, 0, 'f', 6)));
    last = volume.value();
    if (requestsOfRead.last() > 3) ++rollOvers;
    ++samples;
  }

  // The two-request read, replayed from the answers the meter gave.
  const QStringList answers = sim.answers();
  QCOMPARE(answers.size(), static_cast<qsizetype>(line.requests));
  int stepsBack = 0;
  double lastTwoRequest = -1e300;
  qsizetype at = 0;
  for (const int count : requestsOfRead) {
    quint16 ih = 0, il = 0, fh = 0, fl = 0;
    QVERIFY(pair_of(answers[at], &ih, &il) && pair_of(answers[at + 1], &fh, &fl));
    const double twoRequest = integer_of(ih, il) + fraction_of(fh, fl);
    if (twoRequest < lastTwoRequest) ++stepsBack;
    lastTwoRequest = twoRequest;
    at += count;
  }
  qInfo(
      "%d samples, %ld requests, %d reads saw the integer part move and read again, %d "
      "failed as it kept moving; the two-request read of the same answers would have "
      "stepped back %d times",
      samples, line.requests, rollOvers, keptMoving, stepsBack);
  QVERIFY2(rollOvers > 0, "no read saw the total roll over: the test proved nothing");
}

QTEST_GUILESS_MAIN(TestMeterVolume)
#include "test_meter_volume.moc"

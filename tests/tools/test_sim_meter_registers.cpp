// The simulated meter's registers over a real pseudo-terminal: pinned and live
// values, the write-enable rule, the request log and reopening the port.

#include <QTest>
#include <QThread>

#include <cmath>
#include <numbers>

#include "documented_registers.h"
#include "modbus_test_master.h"
#include "register_steps.h"
#include "sim_meter_process.h"

namespace {

// Starts a simulated meter for each test row or function, connects a Modbus master to the port
// path it reports, and compares reads, write outcomes and the request log with fixed expectations
// or with a physical formula. The two table-driven tests take their rows from the matching _data
// function. A test checks that the meter is running before it asks for the port path, and that the
// master is connected before the first request. No meter state is shared between tests, so a write
// or a spent enable in one cannot affect another. The bore area helper works in square metres from
// a diameter in millimetres.
double pipe_area(int dnMillimetres) {
  const double diameter = dnMillimetres / 1000.0;
  return std::numbers::pi * diameter * diameter / 4.0;
}

}  // namespace

class TestSimMeterRegisters : public QObject {
  Q_OBJECT

 private slots:
  void pinned_values_read_back_data();
  void pinned_values_read_back();
  void live_values_change_over_time();
  void live_totalizer_counts_at_its_rate();
  void velocity_follows_flow_and_bore();
  void write_enable_rule_data();
  void write_enable_rule();
  void request_log_records_each_request();
  void port_reopens_without_hang_up();
};

void TestSimMeterRegisters::pinned_values_read_back_data() {
  // QFETCH finds these columns by name and type, so a change here must be made in
  // pinned_values_read_back() too.
  QTest::addColumn<QStringList>("pins");
  QTest::addColumn<int>("address");
  QTest::addColumn<QList<int>>("expected");

  // 16712 is 0x4148, the high word of the float 0x41480000, which is 12.5; the high word comes
  // first.
  QTest::newRow("flow 12.5") << QStringList{"4112=16712", "4113=0"} << documented::kFlowRate
                             << QList<int>{16712, 0};
  // 16464 is 0x4050, and 0x40500000 is the float 3.25.
  QTest::newRow("velocity") << QStringList{"4114=16464", "4115=0"} << documented::kFlowVelocity
                            << QList<int>{16464, 0};
  // Two words of 65535 are the 32-bit integer -1, and 16000 is 0x3E80, the high word of the float
  // 0.25. The row pins integer and fraction and reads all four words in one request.
  QTest::newRow("volume, four registers in one request")
      << QStringList{"4120=65535", "4121=65535", "4122=16000", "4123=0"}
      << documented::kVolumeInteger << QList<int>{65535, 65535, 16000, 0};
  // Only the low word of the integer part is pinned, and it is read alone at 4121.
  QTest::newRow("one half pinned keeps the other half")
      << QStringList{"4121=1234"} << documented::kVolumeInteger + 1 << QList<int>{1234};
  QTest::newRow("version") << QStringList{"51=10600"} << documented::kSwVersion
                           << QList<int>{10600};
  QTest::newRow("serial number, hexadecimal")
      << QStringList{"53=0xFFFF"} << documented::kSerialNumber << QList<int>{65535};
  QTest::newRow("Kq initial value")
      << QStringList{"28=5700"} << documented::kCoeffKq << QList<int>{5700};
  // A start value is not held to the range of a bus write: 31 is accepted here, while writing 31
  // to the same register is refused with exception 3 in write_enable_rule_data().
  QTest::newRow("DN initial value past the table")
      << QStringList{"3=31"} << documented::kDn << QList<int>{31};
  QTest::newRow("field type") << QStringList{"26=7"} << documented::kFieldType << QList<int>{7};
}

void TestSimMeterRegisters::pinned_values_read_back() {
  QFETCH(QStringList, pins);
  QFETCH(int, address);
  QFETCH(QList<int>, expected);

  QStringList arguments;
  // Each pin becomes its own --set option, so a row with four pins passes four pairs of arguments.
  for (const QString& pin : pins) arguments << "--set" << pin;
  SimMeterProcess meter(arguments);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath());
  QVERIFY(master.isConnected());

  // Twice, some time apart: a pinned value does not drift.
  for (int pass = 0; pass < 2; ++pass) {
    // The expected list also sets how many registers are requested, so a row cannot ask for more
    // words than it compares.
    const auto values = master.read(address, static_cast<int>(expected.size()));
    QVERIFY2(values, qPrintable(master.lastErrorText()));
    QCOMPARE(QList<int>(values->begin(), values->end()), expected);
    QThread::msleep(100);
  }
}

void TestSimMeterRegisters::live_values_change_over_time() {
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath());
  QVERIFY(master.isConnected());

  // Joins the integer words and the fraction words from one request, so both halves belong to the
  // same answer. A failed read gives NaN, which makes the comparison of the two volumes false and
  // so fails the test.
  auto volume = [&]() -> double {
    const auto words = master.read(documented::kVolumeInteger, 4);
    if (!words) return std::nan("");
    return words_to_int32((*words)[0], (*words)[1]) +
           double(words_to_float((*words)[2], (*words)[3]));
  };
  auto flow = [&]() -> float {
    const auto words = master.read(documented::kFlowRate, 2);
    return words ? words_to_float((*words)[0], (*words)[1]) : std::nanf("");
  };

  const double volumeBefore = volume();
  const float flowBefore = flow();
  QThread::msleep(300);
  const double volumeAfter = volume();
  const float flowAfter = flow();

  // The strict comparison needs the totalizer to advance within the 300 ms pause; equal readings
  // fail.
  QVERIFY2(volumeAfter > volumeBefore,
           qPrintable(QString("%1 -> %2").arg(volumeBefore).arg(volumeAfter)));
  QVERIFY(flowAfter != flowBefore);
  // Fluctuating around the default set point of 12.5 m3/h.
  QVERIFY2(std::fabs(flowAfter - 12.5f) < 1.0f, qPrintable(QString::number(flowAfter)));
  // Reads the fraction on its own, which shows that the second half of the volume can be requested
  // without the first.
  const auto fraction = master.read(documented::kVolumeFraction, 2);
  QVERIFY(fraction);
  const float fractionValue = words_to_float((*fraction)[0], (*fraction)[1]);
  QVERIFY(fractionValue >= 0.0f && fractionValue < 1.0f);
}

// A totalizer of 1000 units a second, read whole (all four registers in one
// request) by the test's own master, from a meter that answers at once: it
// never steps back, its fraction stays below one, and it has moved on by at
// least what the time between two reads gives.
void TestSimMeterRegisters::live_totalizer_counts_at_its_rate() {
  // The high rate makes 50 ms worth 50 units, enough to see in the integer part alone.
  SimMeterProcess meter({"--volume-rate", "1000", "--at-once"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath());
  QVERIFY(master.isConnected());

  double last = 0.0;
  for (int sample = 0; sample < 50; ++sample) {
    const auto words = master.read(documented::kVolumeInteger, 4);
    QVERIFY2(words, qPrintable(master.lastErrorText()));
    const float fraction = words_to_float((*words)[2], (*words)[3]);
    QVERIFY2(fraction >= 0.0f && fraction < 1.0f, qPrintable(QString::number(fraction)));
    const double volume = words_to_int32((*words)[0], (*words)[1]) + double(fraction);
    // Equal readings are allowed, since two quick reads may fall on the same value; only a step
    // back fails. This also covers the carry, for example from 41.999 to 42.001, where the
    // fraction drops while the integer rises.
    QVERIFY2(volume >= last, qPrintable(QString("%1 after %2").arg(volume).arg(last)));
    last = volume;
  }
  QThread::msleep(50);
  const auto later = master.read(documented::kVolumeInteger, 2);
  QVERIFY(later);
  // The pause lasts at least 50 ms, so at least 50 units are due, and one unit is left as slack.
  // With last at 120.9 the integer part should reach 170, and the check asks for 120 + 49 = 169.
  QVERIFY2(
      words_to_int32((*later)[0], (*later)[1]) >= std::floor(last) + 49,
      qPrintable(QString("%1 after %2").arg(words_to_int32((*later)[0], (*later)[1])).arg(last)));
}

void TestSimMeterRegisters::velocity_follows_flow_and_bore() {
  SimMeterProcess meter({"--flow", "20"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath());
  QVERIFY(master.isConnected());

  // A QVERIFY that fails in here returns from the lambda only; QTest still records the failure,
  // and the calling test goes on with its next statement.
  auto checkVelocity = [&](int dnMillimetres) {
    const auto flow = master.read(documented::kFlowRate, 2);
    const auto velocity = master.read(documented::kFlowVelocity, 2);
    QVERIFY(flow && velocity);
    // Cubic metres an hour over 3600 gives cubic metres a second, and dividing by the bore area
    // gives metres a second. At 20 m3/h, DN 50 has about 0.0019635 m2 and so about 2.83 m/s; DN
    // 100 has four times the area and about 0.71 m/s.
    const double expected =
        words_to_float((*flow)[0], (*flow)[1]) / 3600.0 / pipe_area(dnMillimetres);
    const double actual = words_to_float((*velocity)[0], (*velocity)[1]);
    // The two reads are a few milliseconds apart and the flow moves meanwhile.
    QVERIFY2(
        std::fabs(actual - expected) < 0.02 * expected,
        qPrintable(
            QString("DN %1: %2 m/s, expected %3").arg(dnMillimetres).arg(actual).arg(expected)));
  };
  checkVelocity(50);  // DN index 11 at power-up
  // The enable must come directly before the DN write, because the next request uses it up.
  QVERIFY(master.write(documented::kWriteEnable, documented::kWriteEnableCode));
  QVERIFY(master.write(documented::kDn, 14));  // DN 100
  checkVelocity(100);
}

void TestSimMeterRegisters::write_enable_rule_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QStringList>("steps");

  // A step is a request and its expected outcome: w63=5 writes 5 to register 63, r4120+4 reads
  // four registers from 4120, and the outcome is ok, a value, or x with the Modbus exception
  // number. The steps of a row run in order on one meter, so each depends on the state left by
  // those before it.
  const QString enable = QString("w63=%1 ok").arg(documented::kWriteEnableCode);
  QTest::newRow("parameter write without enable is refused and not stored")
      << QStringList{} << QStringList{"w28=5000 x4", "r28 10000"};
  QTest::newRow("enable then write stores the value")
      << QStringList{} << QStringList{enable, "w28=5000 ok", "r28 5000"};
  // The enable is repeated before each write since one enable admits one write; the reads at the
  // end then show that all three values were kept.
  QTest::newRow("each parameter register")
      << QStringList{} << QStringList{enable,         "w3=30 ok", enable,  "w26=2 ok", enable,
                                      "w31=59999 ok", "r3 30",    "r26 2", "r31 59999"};
  QTest::newRow("the parameter write consumes the enable")
      << QStringList{} << QStringList{enable, "w28=5000 ok", "w28=6000 x4", "r28 5000"};
  // The read itself succeeds, yet the following write gets exception 4 and register 31 keeps its
  // 10000.
  QTest::newRow("a read in between consumes the enable")
      << QStringList{} << QStringList{enable, "r53 ok", "w31=5 x4", "r31 10000"};
  QTest::newRow("a refused write in between consumes the enable")
      << QStringList{} << QStringList{enable, "w53=1 x2", "w31=5 x4"};
  QTest::newRow("a wrong code is refused and enables nothing")
      << QStringList{} << QStringList{"w63=1234 x3", "w28=5000 x4"};
  // 0x1234 is 4660 in decimal. The usual code is then refused like any wrong one.
  QTest::newRow("the code is configurable")
      << QStringList{"--write-enable", "0x1234"}
      << QStringList{QString("w63=%1 x3").arg(documented::kWriteEnableCode), "w63=4660 ok",
                     "w26=1 ok", "r26 1"};
  // The second write has the valid value 30 but gets exception 4, not 3, which shows that the
  // refused 31 had already spent the enable.
  QTest::newRow("values out of range are refused and consume the enable")
      << QStringList{} << QStringList{enable,     "w3=31 x3", "w3=30 x4",     enable,
                                      "w26=3 x3", enable,     "w28=60000 x3", "r28 10000"};
  QTest::newRow("an ignored write is acknowledged, uses up the enable and keeps the value")
      << QStringList{"--ignore-writes"}
      << QStringList{enable, "w28=5000 ok", "w28=6000 x4", "r28 10000",
                     enable, "w3=30 ok",    "r3 11"};
  QTest::newRow("ignored writes are still checked")
      << QStringList{"--ignore-writes"} << QStringList{"w28=5000 x4", enable, "w28=60000 x3"};
  // The suffix @31 limits the option to that register: 31 acknowledges 5000 but keeps 10000, while
  // 28 stores its value.
  QTest::newRow("ignored writes only on their registers")
      << QStringList{"--ignore-writes@31"}
      << QStringList{enable, "w31=5000 ok", enable, "w28=5000 ok", "r31 10000", "r28 5000"};
  // A range is refused as a whole when part of it is unmapped: 4114+4 begins on mapped registers
  // but runs on into 4116. A count of zero gives exception 3 instead of 2.
  QTest::newRow("read-only, write-only and unmapped registers")
      << QStringList{} << QStringList{"w51=1 x2",   "w4112=1 x2", "w100=1 x2", "r63 x2",
                                      "r4116 x2",   "r4114+4 x2", "r0 x2",     "r4124 x2",
                                      "r4112+0 x3", "r4112+2 ok", "r4120+4 ok"};
}

void TestSimMeterRegisters::write_enable_rule() {
  QFETCH(QStringList, arguments);
  QFETCH(QStringList, steps);

  SimMeterProcess meter(arguments);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath());
  QVERIFY(master.isConnected());
  for (const QString& step : steps) {
    // An empty string means that the step went as expected; otherwise the text says what differed
    // and ends the row, since later steps would start from the wrong state.
    const QString mismatch = run_step(master, step);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
  }
}

void TestSimMeterRegisters::request_log_records_each_request() {
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath());
  QVERIFY(master.isConnected());

  QVERIFY(master.read(documented::kFlowRate, 2));
  QVERIFY(master.write(documented::kWriteEnable, documented::kWriteEnableCode));
  QVERIFY(master.write(documented::kCoeffKf, 5699));
  // Sent through the libmodbus context itself, to issue function 16, a write of several registers.
  // The meter answers with the illegal function exception.
  const uint16_t two[] = {1, 2};
  QCOMPARE(modbus_write_registers(master.context(), 28, 2, two), -1);
  QCOMPARE(errno, EMBXILFUN);  // only functions 3 and 6 are served
  master.setSlave(7);
  // No answer is expected from slave 7, so a short timeout keeps the wait brief.
  master.setTimeout(200);
  QVERIFY(!master.read(documented::kSerialNumber, 1));  // another slave: recorded, not answered
  QCOMPARE(master.lastError(), ETIMEDOUT);

  // The order is that of the requests. The refused function 16 is logged too, but without address
  // or count.
  QCOMPARE(meter.requests(), (QStringList{
                                 "slave=1 function=3 address=4112 count=2",
                                 "slave=1 function=6 address=63 value=" +
                                     QString::number(documented::kWriteEnableCode),
                                 "slave=1 function=6 address=31 value=5699",
                                 "slave=1 function=16",
                                 "slave=7 function=3 address=53 count=1",
                             }));

  // The request for slave 7 leaves the meter ready for its own next request.
  meter.clearRequests();
  QVERIFY(meter.requests().isEmpty());
  master.setSlave(1);
  QVERIFY2(master.read(documented::kSwVersion, 1), qPrintable(master.lastErrorText()));
  QCOMPARE(meter.requests(), QStringList{"slave=1 function=3 address=51 count=1"});
}

void TestSimMeterRegisters::port_reopens_without_hang_up() {
  SimMeterProcess meter({"--set", "53=4321"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // Each pass makes a new master on the same path while the meter keeps running; the previous
  // master has been destroyed at the end of its pass.
  for (int connection = 0; connection < 3; ++connection) {
    ModbusTestMaster master(meter.portPath());
    QVERIFY2(master.isConnected(), qPrintable(master.lastErrorText()));
    const auto serial = master.read(documented::kSerialNumber, 1);
    QVERIFY2(serial,
             qPrintable(QString("connection %1: %2").arg(connection).arg(master.lastErrorText())));
    QCOMPARE(serial->front(), 4321);
  }
  QVERIFY(meter.isRunning());
  // One request for each connection: the log carries on across reopenings, and nothing is lost or
  // recorded twice.
  QCOMPARE(meter.requests().size(), 3);
}

// Only a QCoreApplication is needed, so the test runs without a display. The moc include below is
// required because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSimMeterRegisters)
#include "test_sim_meter_registers.moc"

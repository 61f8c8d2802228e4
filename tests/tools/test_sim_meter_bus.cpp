// What a master sees of the simulated meter on its line as a bus: several
// slaves, each a meter of its own, frames that no meter may act on, and a
// meter that hears only its own rate.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QTest>

#include "documented_registers.h"
#include "modbus_test_master.h"
#include "register_steps.h"
#include "sim_meter_process.h"

// Drives one meter process per test through its port and checks both what the master gets back and
// what the meter logs. Most exchanges go through a Modbus master, the slave tests writing them as
// register steps; the checksum test writes raw bytes to the port instead. The request and answer
// logs tell a request that was heard but left unanswered from one that was never recognised. Steps
// within a row run in order on the same meter, so later ones rely on the state left by earlier
// ones.
class TestSimMeterBus : public QObject {
  Q_OBJECT

 private slots:
  void each_slave_is_a_meter_of_its_own_data();
  void each_slave_is_a_meter_of_its_own();
  void requests_for_other_slaves_are_logged_not_answered();
  void frame_with_bad_check_is_not_acted_on_data();
  void frame_with_bad_check_is_not_acted_on();
  void answers_only_at_its_rate_data();
  void answers_only_at_its_rate();
};

void TestSimMeterBus::each_slave_is_a_meter_of_its_own_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QStringList>("steps");

  const QString enable = QString("w63=%1 ok").arg(documented::kWriteEnableCode);
  // 1234 is the default serial; slave 17 comes second in the list and so reports 1234 + 17 = 1251.
  // The software version in register 51 is the same for both.
  QTest::newRow("the first slave has the default serial, a further one adds its address")
      << QStringList{"--slave", "3,17"}
      << QStringList{"3:r53 1234", "17:r53 1251", "3:r53 1234", "17:r51 10602"};
  // The only slave counts as the first and keeps 1234 whatever its address. Slave 1 is then not
  // served, so its read times out.
  QTest::newRow("one slave") << QStringList{"--slave", "9"}
                             << QStringList{"9:r53 1234", "1:r53 timeout"};
  // The prefix joins the enable step to give "3:w63=... ok", and the two steps after it stay with
  // slave 3. Slave 17 must still hold the default 10000.
  QTest::newRow("parameters apart")
      << QStringList{"--slave", "3,17"}
      << QStringList{"3:" + enable, "w28=5000 ok", "r28 5000", "17:r28 10000"};
  // Slave 17 refuses the write with exception 4, as only slave 3 was enabled. Slave 3's enable
  // must survive that request, so its own write still succeeds.
  QTest::newRow("write enables apart: a request for one meter leaves the other's enable")
      << QStringList{"--slave", "3,17"}
      << QStringList{"3:" + enable, "17:w28=5000 x4", "3:w28=6000 ok", "r28 6000"};
  // A pin without a slave applies to both meters, while 17:53 replaces only the 1251 that slave 17
  // would otherwise report.
  QTest::newRow("a pin for every slave and one for a single slave")
      << QStringList{"--slave", "3,17", "--set", "51=10600", "--set", "17:53=777"}
      << QStringList{"3:r53 1234", "r51 10600", "17:r53 777", "r51 10600"};
}

void TestSimMeterBus::each_slave_is_a_meter_of_its_own() {
  QFETCH(QStringList, arguments);
  QFETCH(QStringList, steps);

  SimMeterProcess meter(arguments);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // Slave 1 is only a starting value, since the first step of every row names its slave. The 200
  // ms is what a step expecting "timeout" waits.
  ModbusTestMaster master(meter.portPath(), 1, 200);
  QVERIFY(master.isConnected());
  for (const QString& step : steps) {
    const QString mismatch = run_step(master, step);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
  }
}

void TestSimMeterBus::requests_for_other_slaves_are_logged_not_answered() {
  SimMeterProcess meter({"--slave", "3,17"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath(), 1, 200);
  QVERIFY(master.isConnected());

  // Unserved and served slaves alternate, so each timeout is followed by a request that must still
  // be answered.
  for (const QString& step :
       QStringList{"5:r53 timeout", "17:r53 1251", "4:r53 timeout", "3:r53 1234"}) {
    const QString mismatch = run_step(master, step);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
  }
  // All four requests are logged, in the order sent, but only the two for served slaves have an
  // answer line.
  QCOMPARE(meter.requests(),
           (QStringList{
               "slave=5 function=3 address=53 count=1", "slave=17 function=3 address=53 count=1",
               "slave=4 function=3 address=53 count=1", "slave=3 function=3 address=53 count=1"}));
  QCOMPARE(meter.answers(), (QStringList{"slave=17 function=3 address=53 count=1 -> values=1251",
                                         "slave=3 function=3 address=53 count=1 -> values=1234"}));
}

void TestSimMeterBus::frame_with_bad_check_is_not_acted_on_data() {
  QTest::addColumn<QByteArray>("frame");
  QTest::addColumn<bool>("answered");

  // Read register 53 of slave 3 (the first listed) or 17, CRC 0xE695 or 0x9496.
  QTest::newRow("first slave, good CRC")
      << QByteArray("\x03\x03\x00\x35\x00\x01\x95\xE6", 8) << true;
  // The CRC goes out low byte first, so 0xE695 is sent as 95 E6; the bad frame inverts both bytes
  // to 6A 19. The explicit length of 8 is needed because the frame contains zero bytes, which
  // would otherwise end the string.
  QTest::newRow("first slave, bad CRC")
      << QByteArray("\x03\x03\x00\x35\x00\x01\x6A\x19", 8) << false;
  QTest::newRow("further slave, good CRC")
      << QByteArray("\x11\x03\x00\x35\x00\x01\x96\x94", 8) << true;
  QTest::newRow("further slave, bad CRC")
      << QByteArray("\x11\x03\x00\x35\x00\x01\x69\x6B", 8) << false;
}

// Written on the line byte by byte as they are: a frame whose check fails is
// neither answered nor recorded, and the meter answers the next good frame.
void TestSimMeterBus::frame_with_bad_check_is_not_acted_on() {
  QFETCH(QByteArray, frame);
  QFETCH(bool, answered);

  SimMeterProcess meter({"--slave", "3,17"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  const int line = ::open(meter.portPath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
  QVERIFY(line >= 0);
  QCOMPARE(::write(line, frame.constData(), frame.size()), qsizetype(frame.size()));
  pollfd answer{line, POLLIN, 0};
  // poll returns 0 when nothing has arrived within 300 ms, which counts as no answer.
  const bool anything = poll(&answer, 1, 300) > 0;
  ::close(line);
  // Compared only after the descriptor is closed, because a failing QCOMPARE leaves the function
  // at once.
  QCOMPARE(anything, answered);
  QCOMPARE(meter.requests().size(), answered ? 1 : 0);

  // The first byte of the frame is its slave address, 3 or 17, so the follow-up read goes to the
  // same meter.
  ModbusTestMaster master(meter.portPath(), frame.front(), 300);
  QVERIFY(master.isConnected());
  QVERIFY2(master.read(documented::kSerialNumber, 1), qPrintable(master.lastErrorText()));
}

void TestSimMeterBus::answers_only_at_its_rate_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("toolBaud");
  QTest::addColumn<int>("meterBaud");  // 0: the meter has no rate of its own

  QTest::newRow("at its rate") << QStringList{"--baud", "19200"} << 19200 << 19200;
  QTest::newRow("at a lower rate") << QStringList{"--baud", "19200"} << 9600 << 19200;
  QTest::newRow("at a higher rate") << QStringList{"--baud", "9600"} << 115200 << 9600;
  // The master is told nothing of the 8E1 framing, yet its request at the right rate is answered.
  QTest::newRow("parity is not seen")
      << QStringList{"--baud", "57600", "--framing", "8E1"} << 57600 << 57600;
  QTest::newRow("without --baud any rate") << QStringList{} << 4800 << 0;
}

// A request at another rate than the meter's is noise: not answered, not
// recorded; at the meter's rate the next one is both.
void TestSimMeterBus::answers_only_at_its_rate() {
  QFETCH(QStringList, arguments);
  QFETCH(int, toolBaud);
  QFETCH(int, meterBaud);

  SimMeterProcess meter(arguments);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // A meterBaud of 0 matches every tool rate: the last row's 4800 counts as its rate.
  const bool atItsRate = meterBaud == 0 || toolBaud == meterBaud;
  const QString request = "slave=1 function=3 address=53 count=1";
  {
    // The block closes this master before another opens the port at the meter's rate.
    ModbusTestMaster master(meter.portPath(), 1, 300, toolBaud);
    QVERIFY(master.isConnected());
    QCOMPARE(bool(master.read(documented::kSerialNumber, 1)), atItsRate);
    // The error must be a timeout, which shows silence and not a damaged answer.
    if (!atItsRate) QCOMPARE(master.lastError(), ETIMEDOUT);
    QCOMPARE(meter.requests(), atItsRate ? QStringList{request} : QStringList{});
  }
  if (atItsRate) return;
  ModbusTestMaster master(meter.portPath(), 1, 300, meterBaud);
  QVERIFY(master.isConnected());
  QVERIFY2(master.read(documented::kSerialNumber, 1), qPrintable(master.lastErrorText()));
  // A single entry shows that the request at the wrong rate was not logged belatedly either.
  QCOMPARE(meter.requests(), QStringList{request});
}

QTEST_GUILESS_MAIN(TestSimMeterBus)
#include "test_sim_meter_bus.moc"

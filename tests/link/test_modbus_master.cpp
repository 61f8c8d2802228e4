// The tool's Modbus master against the simulated meter: failures carry
// libmodbus's texts and exception codes, and no answer meant for an earlier
// request is ever taken for a later one's.

#include <signal.h>

#include <QProcess>
#include <QThread>
#include <QtTest>

#include <memory>

#include "documented_registers.h"
#include "link/modbus_master.h"
#include "link/serial_port.h"
#include "sim_meter_process.h"

namespace {

constexpr int kSlave = 1;
using documented::kCoeffKq;
using documented::kFlowRate;
using documented::kSerialNumber;
using documented::kSwVersion;
using documented::kWriteEnable;

// The port opened on the simulated meter and a master on it.
struct OpenLine {
  SerialPort port;
  std::unique_ptr<ModbusMaster> master;

  bool open(const QString& path, int timeoutSeconds) {
    if (!port.configure({"19200", path.toStdString(), "1", "8", "N", "0"}).ok()) return false;
    if (!port.open().ok()) return false;
    auto created = ModbusMaster::create(port);
    if (!created.ok()) return false;
    master = std::move(created.value());
    return master->setResponseTimeout(std::chrono::seconds(timeoutSeconds)).ok();
  }
};

QString text_of(const Failure& failure) { return QString::fromStdString(failure.text); }

// A process that only keeps a processor busy, as a build beside the tool
// does; started with the object, stopped by its process id with it.
class BusyProcess {
 public:
  BusyProcess() {
    process_.setProgram("/bin/sh");
    process_.setArguments({"-c", "while :; do :; done"});
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.start();
    process_.waitForStarted(5000);
  }
  ~BusyProcess() {
    if (process_.processId() > 0) ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
    process_.waitForFinished(5000);
  }
  BusyProcess(const BusyProcess&) = delete;
  BusyProcess& operator=(const BusyProcess&) = delete;

  bool isRunning() const { return process_.state() == QProcess::Running; }

 private:
  QProcess process_;
};

}  // namespace

class TestModbusMaster : public QObject {
  Q_OBJECT

 private slots:
  void failed_read_leaves_a_clean_line_data();
  void failed_read_leaves_a_clean_line();
  void late_read_answer_is_not_taken_for_the_next_read();
  void late_write_echo_is_not_taken_for_the_next_write();
  void answer_after_the_quiet_wait_is_flushed();
  void new_master_on_the_open_port_waits_out_a_late_answer();
  void quick_answers_are_never_refused();
  void corrupted_answer_then_good_answers_data();
  void corrupted_answer_then_good_answers();
  void write_sequence_and_write_exceptions();
  void closed_master_and_closed_port_refuse_requests();
  void vanished_port_fails_every_request_at_once_data();
  void vanished_port_fails_every_request_at_once();
};

void TestModbusMaster::failed_read_leaves_a_clean_line_data() {
  QTest::addColumn<QStringList>("fault");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("exceptionCode");
  QTest::addColumn<bool>("timedOut");

  QTest::newRow("no answer") << QStringList{"--silent@4112"} << "Connection timed out" << 0 << true;
  QTest::newRow("exception") << QStringList{"--exception", "6@4112"}
                             << "Slave device or server is busy" << 6 << false;
  QTest::newRow("unknown exception code")
      << QStringList{"--exception", "200@4112"} << "Invalid exception code" << 0 << false;
  QTest::newRow("bad CRC") << QStringList{"--bad-crc@4112"} << "Invalid CRC" << 0 << false;
  QTest::newRow("other slave") << QStringList{"--wrong-slave", "7@4112"}
                               << "Response not from requested slave" << 0 << false;
  QTest::newRow("noise") << QStringList{"--garbage@4112"} << "Response not from requested slave"
                         << 0 << false;
  QTest::newRow("noise burst longer than a frame")
      << QStringList{"--noise-burst", "300@4112"} << "Response not from requested slave" << 0
      << false;
  // The first half ends the read after libmodbus's wait between bytes (0.5 s);
  // the rest comes past the response timeout (1 s), well inside the quiet
  // time that follows the failure (1 s from it).
  QTest::newRow("answer split by a pause past the timeout")
      << QStringList{"--split", "1200@4112"} << "Connection timed out" << 0 << true;
}

void TestModbusMaster::failed_read_leaves_a_clean_line() {
  QFETCH(QStringList, fault);
  QFETCH(QString, text);
  QFETCH(int, exceptionCode);
  QFETCH(bool, timedOut);
  SimMeterProcess meter(fault + QStringList{"--set", "53=4242"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 1));

  const auto failed = line.master->readHoldingRegisters(kSlave, kFlowRate, 2);
  QVERIFY(!failed.ok());
  QCOMPARE(text_of(failed.failure()), text);
  QCOMPARE(failed.failure().exceptionCode, exceptionCode);
  QCOMPARE(failed.failure().timedOut(), timedOut);

  const auto next = line.master->readHoldingRegisters(kSlave, kSerialNumber, 1);
  QVERIFY2(next.ok(), next.ok() ? "" : next.failure().text.c_str());
  QCOMPARE(next.value(), std::vector<std::uint16_t>{4242});
}

// The meter answers the version read after the timeout; the serial-number
// read that follows must get the serial number, not the late version.
void TestModbusMaster::late_read_answer_is_not_taken_for_the_next_read() {
  SimMeterProcess meter({"--late", "3000@51", "--set", "51=10602", "--set", "53=4242"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 2));

  const auto late = line.master->readHoldingRegisters(kSlave, kSwVersion, 1);
  QVERIFY(!late.ok());
  QVERIFY(late.failure().timedOut());
  QCOMPARE(text_of(late.failure()), "Connection timed out");

  const auto next = line.master->readHoldingRegisters(kSlave, kSerialNumber, 1);
  QVERIFY2(next.ok(), next.ok() ? "" : next.failure().text.c_str());
  QCOMPARE(next.value(), std::vector<std::uint16_t>{4242});
}

// The write enable's echo comes so late that the drain after its timeout is
// over and the Kq write is on the line when it arrives: the Kq write must
// not take it for its own echo. The meter did act on both writes.
void TestModbusMaster::late_write_echo_is_not_taken_for_the_next_write() {
  SimMeterProcess meter({"--late", "5000@63", "--set", "28=1000"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 2));

  const auto enable =
      line.master->writeSingleRegister(kSlave, kWriteEnable, documented::kWriteEnableCode);
  QVERIFY(!enable.ok());
  QVERIFY(enable.failure().timedOut());

  const auto write = line.master->writeSingleRegister(kSlave, kCoeffKq, 12345);
  QVERIFY(!write.ok());
  QCOMPARE(text_of(write.failure()), "Invalid data");
  QVERIFY(!write.failure().timedOut());

  const auto readBack = line.master->readHoldingRegisters(kSlave, kCoeffKq, 1);
  QVERIFY2(readBack.ok(), readBack.ok() ? "" : readBack.failure().text.c_str());
  QCOMPARE(readBack.value(), std::vector<std::uint16_t>{12345});
  QCOMPARE(meter.requests(), (QStringList{"slave=1 function=6 address=63 value=42330",
                                          "slave=1 function=6 address=28 value=12345",
                                          "slave=1 function=3 address=28 count=1"}));
}

// The version answer comes after the timeout and after the quiet wait, while
// nothing is being asked: it waits in the line's input until the next
// request, which must not take it for its own answer.
void TestModbusMaster::answer_after_the_quiet_wait_is_flushed() {
  SimMeterProcess meter({"--late", "2500@51", "--set", "51=10602", "--set", "53=4242"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 1));

  QVERIFY(line.master->readHoldingRegisters(kSlave, kSwVersion, 1).failure().timedOut());
  QThread::msleep(3500);  // the late answer has arrived by now

  const auto next = line.master->readHoldingRegisters(kSlave, kSerialNumber, 1);
  QVERIFY2(next.ok(), next.ok() ? "" : next.failure().text.c_str());
  QCOMPARE(next.value(), std::vector<std::uint16_t>{4242});
}

// The quiet wait belongs to the port: a master made on it after the first
// one gave up (the window's next connection on a port still open) still
// waits out the late version answer before it asks for the serial number.
void TestModbusMaster::new_master_on_the_open_port_waits_out_a_late_answer() {
  SimMeterProcess meter({"--late", "1500@51", "--set", "51=10602", "--set", "53=4242"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 1));
  QVERIFY(line.master->readHoldingRegisters(kSlave, kSwVersion, 1).failure().timedOut());

  auto next = ModbusMaster::create(line.port);
  QVERIFY(next.ok());
  line.master = std::move(next.value());
  QVERIFY(line.master->setResponseTimeout(std::chrono::seconds(1)).ok());
  const auto serial = line.master->readHoldingRegisters(kSlave, kSerialNumber, 1);
  QVERIFY2(serial.ok(), serial.ok() ? "" : serial.failure().text.c_str());
  QCOMPARE(serial.value(), std::vector<std::uint16_t>{4242});
}

// A meter that answers at once, with no line time (as one with its own USB
// port does, or a serial device server behind a bridge), on a machine kept
// busy by two other processes: the answer is often in the line's input
// before the tool looks again after sending, and the tool is often held up
// between the two. Every answer is taken, and each is the answer to its own
// request: the reads alternate between two registers of the same length
// with different values.
void TestModbusMaster::quick_answers_are_never_refused() {
  constexpr int kRequests = 3000;
  SimMeterProcess meter({"--at-once", "--set", "4112=16712", "--set", "4113=0", "--set",
                         "4114=16288", "--set", "4115=0"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 1));
  const BusyProcess first;
  const BusyProcess second;
  QVERIFY(first.isRunning() && second.isRunning());

  int refused = 0;
  QStringList wrong;
  QString firstFailure;
  for (int request = 0; request < kRequests; ++request) {
    const bool flow = request % 2 == 0;
    const auto read =
        line.master->readHoldingRegisters(kSlave, flow ? kFlowRate : kFlowRate + 2, 2);
    if (!read.ok()) {
      if (refused++ == 0) firstFailure = text_of(read.failure());
      continue;
    }
    const std::vector<std::uint16_t> expected =
        flow ? std::vector<std::uint16_t>{16712, 0} : std::vector<std::uint16_t>{16288, 0};
    if (read.value() != expected) wrong << QString::number(request);
  }
  qInfo("%d requests, %d refused, %lld answers taken for another request", kRequests, refused,
        static_cast<long long>(wrong.size()));
  QVERIFY2(refused == 0, qPrintable(QString("%1 of %2 refused, the first: %3")
                                        .arg(refused)
                                        .arg(kRequests)
                                        .arg(firstFailure)));
  QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(' ')));
  QCOMPARE(meter.requests().size(), kRequests);
}

void TestModbusMaster::corrupted_answer_then_good_answers_data() {
  QTest::addColumn<QStringList>("fault");
  QTest::newRow("bad CRC") << QStringList{"--bad-crc@4112"};
  QTest::newRow("noise") << QStringList{"--garbage@4112"};
  QTest::newRow("noise burst") << QStringList{"--noise-burst", "200@4112"};
  QTest::newRow("other slave") << QStringList{"--wrong-slave", "7@4112"};
}

// After a corrupted answer the meter has finished talking: the reads that
// follow at once, of the same length as the spoiled one, get their own
// values, and the meter heard each of them once.
void TestModbusMaster::corrupted_answer_then_good_answers() {
  QFETCH(QStringList, fault);
  SimMeterProcess meter(fault + QStringList{"--set", "4114=16288", "--set", "4115=0", "--set",
                                            "4120=0", "--set", "4121=1234"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 2));

  const auto spoiled = line.master->readHoldingRegisters(kSlave, kFlowRate, 2);
  QVERIFY(!spoiled.ok());
  QVERIFY(!spoiled.failure().timedOut());
  const auto velocity = line.master->readHoldingRegisters(kSlave, kFlowRate + 2, 2);
  QVERIFY2(velocity.ok(), velocity.ok() ? "" : velocity.failure().text.c_str());
  QCOMPARE(velocity.value(), (std::vector<std::uint16_t>{16288, 0}));
  const auto volume = line.master->readHoldingRegisters(kSlave, kFlowRate + 8, 2);
  QVERIFY2(volume.ok(), volume.ok() ? "" : volume.failure().text.c_str());
  QCOMPARE(volume.value(), (std::vector<std::uint16_t>{0, 1234}));
  QCOMPARE(meter.requests(), (QStringList{"slave=1 function=3 address=4112 count=2",
                                          "slave=1 function=3 address=4114 count=2",
                                          "slave=1 function=3 address=4120 count=2"}));
}

void TestModbusMaster::write_sequence_and_write_exceptions() {
  SimMeterProcess meter({"--set", "31=1000"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 1));

  const auto unprepared = line.master->writeSingleRegister(kSlave, 31, 5000);
  QVERIFY(!unprepared.ok());
  QCOMPARE(unprepared.failure().exceptionCode, 4);
  QCOMPARE(text_of(unprepared.failure()), "Slave device or server failure");

  const auto unknown = line.master->writeSingleRegister(kSlave, 40, 1);
  QVERIFY(!unknown.ok());
  QCOMPARE(unknown.failure().exceptionCode, 2);
  QCOMPARE(text_of(unknown.failure()), "Illegal data address");

  QVERIFY(
      line.master->writeSingleRegister(kSlave, kWriteEnable, documented::kWriteEnableCode).ok());
  QVERIFY(line.master->writeSingleRegister(kSlave, 31, 5000).ok());
  const auto kf = line.master->readHoldingRegisters(kSlave, 31, 1);
  QVERIFY(kf.ok());
  QCOMPARE(kf.value(), std::vector<std::uint16_t>{5000});
}

void TestModbusMaster::closed_master_and_closed_port_refuse_requests() {
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 1));

  line.master->close();
  line.master->close();
  QVERIFY(line.master->isClosed());
  const auto closed = line.master->readHoldingRegisters(kSlave, kSerialNumber, 1);
  QVERIFY(!closed.ok());
  QCOMPARE(text_of(closed.failure()), "the Modbus master is closed");
  QVERIFY(line.port.isOpen());  // closing the master leaves the line alone

  auto second = ModbusMaster::create(line.port);
  QVERIFY(second.ok());
  QVERIFY(line.port.close().ok());
  const auto noPort = second.value()->writeSingleRegister(kSlave, kWriteEnable, 1);
  QVERIFY(!noPort.ok());
  QCOMPARE(text_of(noPort.failure()), "the port is not open");
  QVERIFY(!ModbusMaster::create(line.port).ok());
  QCOMPARE(meter.requests(), QStringList{});
}

void TestModbusMaster::vanished_port_fails_every_request_at_once_data() {
  QTest::addColumn<QStringList>("meterArguments");
  QTest::addColumn<bool>("stopMeter");
  // The meter answers the first request, then hangs up at the second.
  QTest::newRow("meter hangs up") << QStringList{"--hangup", "1"} << false;
  QTest::newRow("far end of the terminal closed") << QStringList{} << true;
}

void TestModbusMaster::vanished_port_fails_every_request_at_once() {
  QFETCH(QStringList, meterArguments);
  QFETCH(bool, stopMeter);
  SimMeterProcess meter(meterArguments);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  OpenLine line;
  QVERIFY(line.open(meter.portPath(), 5));
  QVERIFY(line.master->readHoldingRegisters(kSlave, kSerialNumber, 1).ok());
  if (stopMeter) meter.stop();

  const auto gone = line.master->readHoldingRegisters(kSlave, kSerialNumber, 1);
  QVERIFY(!gone.ok());
  QCOMPARE(gone.failure().kind, FailureKind::PortGone);
  QVERIFY2(text_of(gone.failure()).startsWith("the port " + meter.portPath() + " is gone"),
           qPrintable(text_of(gone.failure())));
  QVERIFY(meter.waitForExit(3000));
  QCOMPARE(line.master->readHoldingRegisters(kSlave, kSwVersion, 1).failure().kind,
           FailureKind::PortGone);
  QCOMPARE(line.master->writeSingleRegister(kSlave, kWriteEnable, 1).failure().kind,
           FailureKind::PortGone);
  QVERIFY(line.port.close().ok());
}

QTEST_GUILESS_MAIN(TestModbusMaster)
#include "test_modbus_master.moc"

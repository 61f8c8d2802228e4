// RTU frames over TCP, as a serial device server in raw mode passes them on:
// every command works as on a serial line, the line rules keep a late answer
// away from the next request, and poll --reconnect rides out a server that
// goes away and comes back at its address.

#include <signal.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "cli_process.h"
#include "documented_registers.h"
#include "sim_meter_process.h"

namespace {

using namespace documented;

// The 32-bit floats stand in two registers, high word first: 16712 is 0x4148, so with a low word
// of 0 the flow is 0x41480000, which is 12.5. Kq is kept in ten-thousandths (5700 reads as 0.57),
// and 53 holds the serial number that "info" and "scan" must show.
const QStringList kPinnedMeter = {"--set", "4112=16712", "--set", "4113=0",    // flow 12.5
                                  "--set", "28=5700",    "--set", "31=10000",  // kq 0.57, kf 1
                                  "--set", "53=1234"};

// Puts the transport option and the meter's address ahead of the command, so the tables below hold
// just the command and its own arguments.
QStringList on(const SimMeterProcess& meter, const QStringList& arguments) {
  return QStringList{"--rtu-tcp", meter.tcpAddress()} + arguments;
}

// Builds one line in the form of the meter's request log, for slave 1: request(6, 28,
// "value=6000") gives "slave=1 function=6 address=28 value=6000". `last` is filled in last, so
// nothing in it can be taken for a place marker.
QString request(int function, int address, const QString& last) {
  return QString("slave=1 function=%1 address=%2 %3").arg(function).arg(address).arg(last);
}

}  // namespace

// The table test runs each command once against a fresh meter and checks both the tool's output
// and the request the meter saw. The other two tests turn to the connection itself: an answer that
// comes too late, and a server that is replaced while the tool runs.
class TestCliRtuTcp : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls the slot ending in _data first, then runs the slot of the same name without that
  // ending once for each row.
  void every_command_works_as_on_a_serial_line_data();
  void every_command_works_as_on_a_serial_line();
  void late_answer_is_not_taken_for_the_next_request();
  void poll_reconnects_when_the_server_comes_back();
};

void TestCliRtuTcp::every_command_works_as_on_a_serial_line_data() {
  QTest::addColumn<QStringList>("before");  // a run first, in the same directory
  QTest::addColumn<QStringList>("command");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QStringList>("outputHas");
  QTest::addColumn<QString>("requestSeen");

  // Shared by the commands that read Kq among other values; seeing it shows that the command
  // reached the meter.
  const QString readKq = request(3, kCoeffKq, "count=1");
  QTest::newRow("info") << QStringList{} << QStringList{"info"} << 0
                        << QStringList{"name Virdal-K", "serial 1234"}
                        << request(3, kSerialNumber, "count=1");
  QTest::newRow("read") << QStringList{} << QStringList{"read", "flow", "kq"} << 0
                        << QStringList{"flow 12.500000 m3/h", "kq 0.57"} << readKq;
  // 0.6 is sent as 6000, by function 6 (write a single register).
  QTest::newRow("write") << QStringList{} << QStringList{"write", "kq", "0.6"} << 0
                         << QStringList{"0.6"} << request(6, kCoeffKq, "value=6000");
  QTest::newRow("snapshot") << QStringList{} << QStringList{"snapshot"} << 0
                            << QStringList{"\"serialNumber\": 1234"} << readKq;
  // Nothing changes on the meter between the two runs, so the comparison must end with status 0.
  // An empty output list means that the output is not checked.
  QTest::newRow("diff") << QStringList{"snapshot", "-o", "meter.json"}
                        << QStringList{"diff", "meter.json"} << 0 << QStringList{} << readKq;
  QTest::newRow("restore") << QStringList{"snapshot", "-o", "meter.json"}
                           << QStringList{"restore", "meter.json"} << 0 << QStringList{} << readKq;
  // Slave 2 is expected in the request log but not in the output, so the row shows that the scan
  // went on past the first meter. The line is spelled out because request() is fixed to slave 1.
  QTest::newRow("scan") << QStringList{} << QStringList{"scan", "--slaves", "1-2"} << 0
                        << QStringList{"1 - Virdal-K 01.06.02 1234"}
                        << "slave=2 function=3 address=51 count=1";
  // The float takes two registers, hence count=2. The blank before "flow" is there because a time
  // stamp opens the row.
  QTest::newRow("poll") << QStringList{} << QStringList{"poll", "--count", "2", "--interval", "0"}
                        << 0 << QStringList{" flow 12.500000 m3/h"}
                        << request(3, kFlowRate, "count=2");
  QTest::newRow("raw-read") << QStringList{} << QStringList{"raw-read", "28"} << 0
                            << QStringList{"28 5700"} << request(3, kCoeffKq, "count=1");
  QTest::newRow("raw-write") << QStringList{}
                             << QStringList{"raw-write",      "28",
                                            "6100",           "--unlock",
                                            "--write-enable", QString::number(kWriteEnableCode)}
                             << 0 << QStringList{"28 6100"} << request(6, kCoeffKq, "value=6100");
}

void TestCliRtuTcp::every_command_works_as_on_a_serial_line() {
  QFETCH(QStringList, before);
  QFETCH(QStringList, command);
  QFETCH(int, exitCode);
  QFETCH(QStringList, outputHas);
  QFETCH(QString, requestSeen);
  // A new meter for each row keeps the values written by "write" and "raw-write" out of the other
  // rows.
  SimMeterProcess meter = SimMeterProcess::rtuTcp(kPinnedMeter);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  if (!before.isEmpty()) {
    // Both runs get the same working directory, so the relative name meter.json means the same
    // file to each.
    const CliRun first = run_cli(on(meter, before), directory.path());
    QVERIFY2(first.exitCode == 0, first.describe());
  }
  const CliRun run = run_cli(on(meter, command), directory.path());
  QVERIFY2(run.exitCode == exitCode, run.describe());
  for (const QString& text : outputHas) QVERIFY2(run.out.contains(text), run.describe());
  QVERIFY2(meter.requests().contains(requestSeen), qPrintable(meter.requests().join('\n')));
}

// The flow is answered after its timeout, and the velocity (an answer of
// the same length) is asked next on the same connection: the late answer
// must not pass for the velocity's.
void TestCliRtuTcp::late_answer_is_not_taken_for_the_next_request() {
  // The answer is held back for 300 ms against a timeout of 0.2 s, so it arrives about 100 ms into
  // what follows. RTU frames carry no transaction number, and slave, function and length are the
  // same for both values: taken for the velocity's answer, it would read as 12.5 instead of 1.25.
  SimMeterProcess meter = SimMeterProcess::rtuTcp(
      kPinnedMeter + QStringList{"--set", "4114=16288", "--set", "4115=0",  // velocity 1.25
                                 "--late", "300@" + QString::number(kFlowRate)});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun run = run_cli(on(meter, {"poll", "--count", "1", "--timeout", "0.2"}));
  // One failed value makes the status 1, yet the sample still gives its single row, with the
  // velocity in it.
  QVERIFY2(run.exitCode == 1, run.describe());
  QCOMPARE(run.outLines().size(), 1);
  QVERIFY2(run.out.contains("velocity 1.2500 m/s"), run.describe());
  // Flow's 12.5 appears nowhere as a value (the time stamp may hold "12.5").
  QVERIFY2(run.out.contains("flow failed: timeout"), run.describe());
  QVERIFY2(!run.out.contains("flow 12.5") && !run.out.contains("velocity 12.5"), run.describe());
}

// The server goes away (its connection closes) and comes back at the same
// address; the rows meanwhile say why, and polling resumes.
void TestCliRtuTcp::poll_reconnects_when_the_server_comes_back() {
  // Declared outside the block so that the tool outlives the first meter; a pointer, because its
  // arguments need that meter's address.
  std::unique_ptr<LiveCli> cli;
  QString address;
  {
    SimMeterProcess first = SimMeterProcess::rtuTcp(kPinnedMeter);
    QVERIFY2(first.isRunning(), qPrintable(first.errorString()));
    address = first.tcpAddress();
    cli = std::make_unique<LiveCli>(QStringList{"--rtu-tcp", address, "--timeout", "0.2", "poll",
                                                "--interval", "0.05", "--reconnect"});
    // Two rows prove that polling was under way before the server is taken away.
    QVERIFY(cli->waitForOutputLines(2));
  }  // the server goes
  QVERIFY2(cli->waitFor([&] { return cli->output().contains("closed the connection"); }),
           cli->output().constData());
  // Counted from the output so far: with 7 lines now, it waits for the 9th.
  QVERIFY(cli->waitForOutputLines(cli->output().count('\n') + 2));  // rows while it is away

  // The tool keeps trying the address it was given, so the second meter must take the same port,
  // the part after the colon.
  SimMeterProcess second = SimMeterProcess::rtuTcp(kPinnedMeter, address.section(':', 1).toInt());
  QVERIFY2(second.isRunning(), qPrintable(second.errorString()));
  // A request in the new meter's log proves that the tool got through to it. The two further rows
  // then make sure that the last row comes from after the return.
  QVERIFY(cli->waitFor([&] { return !second.requests().isEmpty(); }));
  QVERIFY(cli->waitForOutputLines(cli->output().count('\n') + 2));
  ::kill(static_cast<pid_t>(cli->process.processId()), SIGINT);
  QVERIFY(cli->process.waitForFinished(10000));
  // Status 1 although polling recovered: the rows that failed meanwhile still count.
  QCOMPARE(cli->process.exitCode(), 1);

  const QStringList rows =
      QString::fromUtf8(cli->process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  QVERIFY(rows.first().contains(" flow 12.500000 m3/h"));
  QVERIFY(rows.last().contains(" flow 12.500000 m3/h"));
  const QStringList away = rows.filter("the gateway closed the connection to " + address);
  // At least one row must give both reasons, the closed connection and the refused attempt to open
  // it again.
  QVERIFY2(!away.isEmpty(), qPrintable(rows.join('\n')));
  QVERIFY2(!away.filter("opening it again failed: could not connect to " + address +
                        ": connection refused")
                .isEmpty(),
           qPrintable(rows.join('\n')));
  // The notice of the return is looked for on standard error, apart from the rows.
  const QString errors = QString::fromUtf8(cli->process.readAllStandardError());
  QVERIFY2(errors.contains("poll: the connection to " + address + " is open again"),
           qPrintable(errors));
}

QTEST_MAIN(TestCliRtuTcp)
#include "test_cli_rtu_tcp.moc"

// flowtool-cli where the simulated meter shows more of the field: over
// Modbus TCP (the main paths in one table), several meters at one rate for
// the scan, late and wrong answers to the scan's probes, and a meter that
// acknowledges a write but keeps its old value.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "cli_process.h"
#include "sim_meter_process.h"

namespace {

// The meter logs requests as text in this form. Here it is a single-register write of 42330 to
// register 63, which the restore test expects ahead of each parameter write, so it is kept in one
// place.
const QString kEnable = "slave=1 function=6 address=63 value=42330";

// Opening with WriteOnly truncates an existing file, so a shorter document leaves no old tail
// behind. The file is closed when the function returns, so a process started afterwards reads the
// full contents. A failed open or a short write gives false.
bool write_file(const QString& path, const QByteArray& contents) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

}  // namespace

// Each test starts its own simulated meter and runs the program against it as a separate process,
// so a value written by one test or table row cannot show up in another. Qt Test calls a slot
// ending in _data first and then runs its namesake once per row.
class TestCliLineVariants : public QObject {
  Q_OBJECT

 private slots:
  void main_paths_over_tcp_data();
  void main_paths_over_tcp();
  void scan_finds_each_slave_at_its_rate_data();
  void scan_finds_each_slave_at_its_rate();
  void scan_first_stops_at_the_first_meter();
  void scan_puts_late_and_wrong_answers_with_their_address_data();
  void scan_puts_late_and_wrong_answers_with_their_address();
  void ignored_write_is_a_difference();
};

// The output column is a regular expression, so literal braces need escaping. An empty pattern
// stands for a run that prints nothing.
void TestCliLineVariants::main_paths_over_tcp_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("output");  // a pattern for the whole standard output

  QTest::newRow("info") << QStringList{"--slave", "3", "info"} << 0
                        << "name Virdal-K\nversion 01.06.02\nserial 1234\n";
  QTest::newRow("read") << QStringList{"--slave", "3", "read", "kq", "dn", "field-type"} << 0
                        << "kq 1\ndn 50\nfield-type Type1 3.125 Hz\n";
  QTest::newRow("write") << QStringList{"--slave", "3", "write", "kq", "0.57"} << 0
                         << "kq 1 -> 0.57\n";
  // Only the head of the snapshot is pinned. The dot does not match a newline by default, hence
  // the (.|\n)* for the remaining lines.
  QTest::newRow("snapshot") << QStringList{"--slave", "3", "--json", "snapshot"} << 0
                            << R"(\{\n  "format": "flowtool-snapshot",\n(.|\n)*)";
  QTest::newRow("poll") << QStringList{"--slave", "3", "poll", "--interval", "0", "--count", "2"}
                        << 0 << R"((\S+Z flow \S+ m3/h velocity \S+ m/s volume \S+\n){2})";
  // Over TCP there is no line rate, so a dash stands where the serial scan prints the baud.
  QTest::newRow("scan over unit ids")
      << QStringList{"scan", "--slaves", "1-5"} << 0 << "3 - Virdal-K 01.06.02 1234\n";
  // The meter is started as slave 3 only, so unit 4 gets no answer and the run must end on its
  // timeout with empty output.
  QTest::newRow("silent unit id") << QStringList{"--slave", "4", "--timeout", "0.2", "info"} << 1
                                  << "";
}

void TestCliLineVariants::main_paths_over_tcp() {
  QFETCH(QStringList, arguments);
  QFETCH(int, exitCode);
  QFETCH(QString, output);
  SimMeterProcess meter = SimMeterProcess::tcp({"--slave", "3"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun run = run_cli(QStringList{"--tcp", meter.tcpAddress()} + arguments);
  QVERIFY2(run.exitCode == exitCode, run.describe());
  // anchoredPattern makes the expression cover the whole output. Without it the empty pattern of
  // the silent row would match anything, and extra lines around an expected one would pass.
  QVERIFY2(
      QRegularExpression(QRegularExpression::anchoredPattern(output)).match(run.out).hasMatch(),
      run.describe());
  // The text includes the 0.2 s given by the one row that expects exit code 1; another such row
  // would need the same timeout.
  if (exitCode == 1) QVERIFY2(run.err.contains("timeout after 0.2 s"), run.describe());
}

// Meters at two of the rates scanned: each is found at its own rate only,
// every one of them, and nothing else.
void TestCliLineVariants::scan_finds_each_slave_at_its_rate_data() {
  // The serial numbers differ from meter to meter: slave 3, first in the list, has 1234, and the
  // others have 1234 plus their address, as in 1234 + 17 = 1251. A serial printed beside the wrong
  // address therefore fails the comparison.
  QTest::addColumn<QString>("baud");
  QTest::addColumn<QStringList>("found");

  QTest::newRow("at 9600") << "9600"
                           << QStringList{"3 9600 Virdal-K 01.06.02 1234",
                                          "17 9600 Virdal-K 01.06.02 1251",
                                          "30 9600 Virdal-K 01.06.02 1264"};
  QTest::newRow("at 19200") << "19200"
                            << QStringList{"3 19200 Virdal-K 01.06.02 1234",
                                           "17 19200 Virdal-K 01.06.02 1251",
                                           "30 19200 Virdal-K 01.06.02 1264"};
}

void TestCliLineVariants::scan_finds_each_slave_at_its_rate() {
  QFETCH(QString, baud);
  QFETCH(QStringList, found);
  SimMeterProcess meter({"--slave", "3,17,30", "--baud", baud});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // Both rates are scanned in both rows, so the meters are silent in one pass and answer in the
  // other.
  const CliRun run = run_cli({"--port", meter.portPath(), "scan", "--slaves", "1-30", "--bauds",
                              "9600,19200", "--probe-timeout", "30"});
  QVERIFY2(run.exitCode == 0, run.describe());
  QCOMPARE(run.outLines(), found);
  // Reads only: every request the meter heard (those at its rate) is a read.
  const QStringList requests = meter.requests();
  // Comparing the filtered count with the full count fails as soon as one request has another
  // function code.
  QCOMPARE(requests.filter("function=3").size(), requests.size());
  QCOMPARE(requests.size(), 30 + 3);  // one probe an address, a serial read a meter
}

void TestCliLineVariants::scan_first_stops_at_the_first_meter() {
  // The meters sit at the second rate, so the scan has to get through all of 9600 without an
  // answer before it can stop.
  SimMeterProcess meter({"--slave", "3,17", "--baud", "19200"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun run = run_cli({"--port", meter.portPath(), "--json", "scan", "--slaves", "1-30",
                              "--bauds", "9600,19200", "--probe-timeout", "30", "--first"});
  QVERIFY2(run.exitCode == 0, run.describe());
  const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
  // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared as a
  // whole. Slave 17 must be absent.
  QCOMPARE(QJsonDocument(document["meters"].toArray()).toJson(QJsonDocument::Compact),
           QByteArray(R"([{"baud":19200,"lateAfterMs":null,"name":"Virdal-K","serialNumber":1234,)"
                      R"("slave":3,"version":"01.06.02","versionNumber":10602}])"));
  // Stopping early because of --first still counts as a complete scan.
  QCOMPARE(document["complete"], QJsonValue(true));
  // The last request is the serial number read of slave 3, which shows that no probe of slave 4 or
  // later followed at this rate.
  QCOMPARE(meter.requests().last(), "slave=3 function=3 address=53 count=1");
}

// The meter at 3 answers 80 ms after a probe that waits 50 ms after its line
// time, or answers wrongly; the meter at 4 answers in time. Each is printed
// with its own address, and 4 is found whole.
void TestCliLineVariants::scan_puts_late_and_wrong_answers_with_their_address_data() {
  QTest::addColumn<QStringList>("meterArguments");
  QTest::addColumn<QStringList>("printed");
  QTest::addColumn<QString>("message");  // a pattern for the message about slave 3
  QTest::addColumn<bool>("lateMeter");   // slave 3 is listed, with its "lateAfterMs"

  // Shared by the two slow rows. The measured delay varies from run to run, so it is matched as
  // digits only.
  const QString late =
      "scan: slave 3 at 19200 baud answered after \\d+ ms, later than the "
      "probe timeout \\(50 ms\\)";
  // The argument reads as 80 ms at slave 3, register 51. The late meter is still listed, but with
  // a dash for its serial number.
  QTest::newRow("slow meter") << QStringList{"--late", "80@3:51"}
                              << QStringList{"3 19200 Virdal-K 01.06.02 -",
                                             "4 19200 Virdal-K 01.06.02 1238"}
                              << late + "; raise --probe-timeout\n"
                              << true;
  // A late exception proves that something answered but gives no version, so slave 3 is reported
  // in the message and left out of the list.
  QTest::newRow("slow exception")
      << QStringList{"--late", "80@3:51", "--exception", "4@3:51"}
      << QStringList{"4 19200 Virdal-K 01.06.02 1238"}
      << late + ", and wrongly: exception 4 \\(.+\\); raise --probe-timeout\n"
      << false;
  QTest::newRow("exception in time")
      << QStringList{"--exception", "4@3:51"} << QStringList{"4 19200 Virdal-K 01.06.02 1238"}
      << "scan: slave 3 at 19200 baud: exception 4 \\(.+\\)\n"
      << false;
}

void TestCliLineVariants::scan_puts_late_and_wrong_answers_with_their_address() {
  QFETCH(QStringList, meterArguments);
  QFETCH(QStringList, printed);
  QFETCH(QString, message);
  QFETCH(bool, lateMeter);
  SimMeterProcess meter(QStringList{"--slave", "3,4"} + meterArguments);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const QStringList scan = {"--port", meter.portPath(),  "scan", "--slaves", "2-5", "--bauds",
                            "19200",  "--probe-timeout", "50"};
  const CliRun run = run_cli(scan);
  QVERIFY2(run.exitCode == 0, run.describe());
  QCOMPARE(run.outLines(), printed);
  // This match is not anchored, so other messages may surround it; the trailing newline in each
  // pattern still pins how the line ends.
  QVERIFY2(QRegularExpression(message).match(run.err).hasMatch(), run.describe());
  // Nothing is blamed on the other addresses.
  QVERIFY2(
      !run.err.contains("slave 2") && !run.err.contains("slave 4") && !run.err.contains("slave 5"),
      run.describe());

  const CliRun json = run_cli(QStringList{"--json"} + scan);
  QVERIFY2(json.exitCode == 0, json.describe());
  const QJsonArray meters = QJsonDocument::fromJson(json.out.toUtf8()).object()["meters"].toArray();
  QCOMPARE(meters.size(), printed.size());
  // Meters come in address order, so slave 4 is last whether or not slave 3 is listed.
  QCOMPARE(meters.last().toObject()["slave"].toInt(), 4);
  QCOMPARE(meters.last().toObject()["lateAfterMs"], QJsonValue(QJsonValue::Null));
  // In the exception rows slave 3 is not in the array, and first() would be slave 4.
  if (!lateMeter) return;
  QCOMPARE(meters.first().toObject()["slave"].toInt(), 3);
  // toInt gives 0 for null, so this also fails if the delay is missing.
  QVERIFY(meters.first().toObject()["lateAfterMs"].toInt() > 50);
  QCOMPARE(meters.first().toObject()["serialNumber"], QJsonValue(QJsonValue::Null));
}

void TestCliLineVariants::ignored_write_is_a_difference() {
  // Register 28 holds kq. The meter acknowledges writes to it but keeps the old value, so only
  // reading it back reveals the difference.
  SimMeterProcess meter({"--ignore-writes@28"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const QStringList port = {"--port", meter.portPath()};

  const CliRun write = run_cli(port + QStringList{"write", "kq", "0.57"});
  QCOMPARE(write.exitCode, 3);
  // The right-hand side is the value read back, not the one requested, so it stays at 1.
  QCOMPARE(write.outLines(), QStringList{"kq 1 -> 1"});
  QVERIFY2(write.err.contains("the meter holds 1 (raw 10000) after 0.57 (raw 5700) was written"),
           write.describe());

  QTemporaryDir directory;
  const QString file = directory.filePath("meter.json");
  QCOMPARE(run_cli(port + QStringList{"snapshot", "-o", file}).exitCode, 0);
  QFile saved(file);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QJsonObject document = QJsonDocument::fromJson(saved.readAll()).object();
  QJsonObject parameters = document["parameters"].toObject();
  // Both edited values differ from what the meter holds, so restore has something to write. The
  // raw value is the text times 10000: 2 becomes 20000.
  parameters["kq"] = QJsonObject{{"raw", 20000}, {"text", "2"}};
  parameters["kf"] = QJsonObject{{"raw", 30000}, {"text", "3"}};
  // The object taken out above is a copy, so the edits reach the document only when it is put
  // back.
  document["parameters"] = parameters;
  QVERIFY(write_file(file, QJsonDocument(document).toJson()));

  // Drops the requests of the earlier write and snapshot, so that the list below holds the
  // restore's own writes.
  meter.clearRequests();
  const CliRun restore = run_cli(port + QStringList{"restore", file});
  QCOMPARE(restore.exitCode, 3);
  // The ignored kq write does not stop the restore: kf is written and holds.
  QCOMPARE(restore.outLines(), (QStringList{"kq 1 -> 1", "kf 1 -> 3"}));
  // Each parameter write has its own enabling write directly before it. The order is kq, then kf,
  // although the saved JSON has its keys sorted with kf first.
  QCOMPARE(meter.requests().filter("function=6"),
           (QStringList{kEnable, "slave=1 function=6 address=28 value=20000", kEnable,
                        "slave=1 function=6 address=31 value=30000"}));
}

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCliLineVariants)
#include "test_cli_line_variants.moc"

// The RS-485 direction of a serial port. A pseudo-terminal has no modem
// control lines and no RS-485 mode, so it refuses every mode but off: the
// open fails naming the port and the mode, and leaves the port free for the
// next run. With the probe preloaded (rs485_probe.cpp), which stands in for
// a driver that has both, the modes show what they do on the line: RTS
// switched to sending before each request and back after it, each time at
// least the delay away from the bytes; the kernel's RS-485 mode switched on
// at the open and back as it was at the close.

#include <linux/serial.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "cli_process.h"
#include "sim_meter_process.h"

namespace {

struct ProbeEvent {
  qint64 nanoseconds = 0;
  QString what;  // "rts", "rs485" or "write"
  long value = 0;
};

QList<ProbeEvent> probe_events(const QString& path) {
  QFile log(path);
  QList<ProbeEvent> events;
  if (!log.open(QIODevice::ReadOnly | QIODevice::Text)) return events;
  for (const QString& line : QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts)) {
    const QStringList fields = line.split(' ');
    if (fields.size() == 3) events.append({fields[0].toLongLong(), fields[1], fields[2].toLong()});
  }
  return events;
}

// The sanitizer's runtime must come first among the preloaded libraries of
// a program built with it, or the program refuses to start: it is taken
// from this test's own mappings (the test is built as flowtool-cli is).
QString sanitizer_runtime() {
  QFile maps("/proc/self/maps");
  if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  for (const QString& line : QString::fromUtf8(maps.readAll()).split('\n')) {
    const QString path = line.section(' ', -1);
    if (path.contains("/libasan.so")) return path;
  }
  return {};
}

bool built_with_address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

}  // namespace

class TestCliRs485 : public QObject {
  Q_OBJECT

 private slots:
  void pseudo_terminal_refuses_the_mode_and_stays_free_data();
  void pseudo_terminal_refuses_the_mode_and_stays_free();
  void rts_brackets_every_request_with_the_delay_data();
  void rts_brackets_every_request_with_the_delay();
  void kernel_mode_is_set_at_the_open_and_put_back_at_the_close();

 private:
  // Runs flowtool-cli with the probe preloaded, its log in `logPath`.
  CliRun runProbed(const QStringList& arguments, const QString& logPath);
};

void TestCliRs485::pseudo_terminal_refuses_the_mode_and_stays_free_data() {
  QTest::addColumn<QString>("mode");
  QTest::newRow("kernel") << "kernel";
  QTest::newRow("rts-up") << "rts-up";
  QTest::newRow("rts-down") << "rts-down";
}

void TestCliRs485::pseudo_terminal_refuses_the_mode_and_stays_free() {
  QFETCH(QString, mode);
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun refused = run_cli({"--port", meter.portPath(), "--rs485", mode, "read", "kq"});
  QVERIFY2(refused.exitCode == 1, refused.describe());
  QVERIFY2(refused.err.contains("port " + meter.portPath() + " refuses RS-485 mode " + mode + ": "),
           refused.describe());
  QVERIFY2(meter.requests().isEmpty(), qPrintable(meter.requests().join('\n')));

  // Nothing is left claimed or half set up: the next run opens the port.
  const CliRun next = run_cli({"--port", meter.portPath(), "read", "kq"});
  QVERIFY2(next.exitCode == 0, next.describe());
}

CliRun TestCliRs485::runProbed(const QStringList& arguments, const QString& logPath) {
  QString preload = RS485_PROBE_PATH;
  if (built_with_address_sanitizer()) {
    const QString runtime = sanitizer_runtime();
    if (runtime.isEmpty()) return {};
    preload = runtime + ":" + preload;
  }
  QProcess cli;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("LD_PRELOAD", preload);
  environment.insert("RS485_PROBE_LOG", logPath);
  cli.setProcessEnvironment(environment);
  cli.setStandardInputFile(QProcess::nullDevice());
  cli.start(FLOWTOOL_CLI_PATH, arguments);
  CliRun run;
  run.finished = cli.waitForFinished(60000);
  run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
  run.out = QString::fromUtf8(cli.readAllStandardOutput());
  run.err = QString::fromUtf8(cli.readAllStandardError());
  return run;
}

void TestCliRs485::rts_brackets_every_request_with_the_delay_data() {
  QTest::addColumn<QString>("mode");
  QTest::addColumn<int>("sending");  // RTS while sending; the other level while idle
  QTest::newRow("rts-up") << "rts-up" << 1;
  QTest::newRow("rts-down") << "rts-down" << 0;
}

void TestCliRs485::rts_brackets_every_request_with_the_delay() {
  QFETCH(QString, mode);
  QFETCH(int, sending);
  if (built_with_address_sanitizer() && sanitizer_runtime().isEmpty())
    QSKIP(
        "the sanitizer's runtime is not a shared library here, and the probe cannot be preloaded");
  constexpr int kDelayMicroseconds = 3000;
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  const QString log = directory.filePath("probe.log");
  const CliRun run = runProbed({"--port", meter.portPath(), "--rs485", mode, "--rts-delay",
                                QString::number(kDelayMicroseconds), "read", "kq", "kf"},
                               log);
  QVERIFY2(run.exitCode == 0, run.describe());
  QCOMPARE(run.outLines().size(), 2);

  const QList<ProbeEvent> events = probe_events(log);
  const qint64 delay = qint64{kDelayMicroseconds} * 1000;
  int writes = 0;
  int rts = -1;  // as last set
  qint64 switchedAt = 0;
  for (qsizetype i = 0; i < events.size(); ++i) {
    const ProbeEvent& event = events[i];
    if (event.what == "rts") {
      rts = static_cast<int>(event.value);
      switchedAt = event.nanoseconds;
      continue;
    }
    if (event.what != "write") continue;
    ++writes;
    QVERIFY2(rts == sending,
             qPrintable(QString("write %1: RTS not switched to sending").arg(writes)));
    QVERIFY2(event.nanoseconds - switchedAt >= delay,
             qPrintable(QString("write %1 came before the delay").arg(writes)));
    const auto after = std::find_if(events.begin() + i + 1, events.end(),
                                    [](const ProbeEvent& e) { return e.what != "write"; });
    QVERIFY2(after != events.end() && after->what == "rts" && after->value == 1 - sending,
             qPrintable(QString("write %1: RTS not released after it").arg(writes)));
    QVERIFY2(after->nanoseconds - event.nanoseconds >= delay,
             qPrintable(QString("write %1: RTS released before the delay").arg(writes)));
  }
  QCOMPARE(writes, 2);         // the two requests
  QCOMPARE(rts, 1 - sending);  // idle at the end
}

void TestCliRs485::kernel_mode_is_set_at_the_open_and_put_back_at_the_close() {
  if (built_with_address_sanitizer() && sanitizer_runtime().isEmpty())
    QSKIP(
        "the sanitizer's runtime is not a shared library here, and the probe cannot be preloaded");
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  const QString log = directory.filePath("probe.log");
  const CliRun run =
      runProbed({"--port", meter.portPath(), "--rs485", "kernel", "read", "kq"}, log);
  QVERIFY2(run.exitCode == 0, run.describe());
  QCOMPARE(run.outLines(), QStringList{"kq 1"});

  QStringList seen;
  for (const ProbeEvent& event : probe_events(log))
    seen << event.what + " " + QString::number(event.value);
  QCOMPARE(seen,
           (QStringList{"rs485 " + QString::number(SER_RS485_ENABLED), "write 8", "rs485 0"}));
}

QTEST_MAIN(TestCliRs485)
#include "test_cli_rs485.moc"

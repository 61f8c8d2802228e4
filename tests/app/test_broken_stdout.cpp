// The real window program with standard output a pipe whose reader has gone
// (`flowtool | head -1`): it connects, reads and exits as ever, ends by its
// own exit and not by SIGPIPE, stores its settings, and the log view still
// gets its lines. With standard output a pipe or a file, the console is
// written through at each line's end.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/settings_table.h"
#include "broken_stdout_run.h"
#include "settings_fixture.h"
#include "sim_meter_process.h"

class TestBrokenStdout : public QObject {
  Q_OBJECT

 private slots:
  void window_keeps_working_with_a_broken_standard_output_data();
  void window_keeps_working_with_a_broken_standard_output();
  void window_console_into_a_file_is_line_buffered();
};

void TestBrokenStdout::window_keeps_working_with_a_broken_standard_output_data() {
  QTest::addColumn<bool>("logView");
  // Closed, the console writes straight into the broken pipe; open, the
  // standard output tee copies every line there.
  QTest::newRow("log view closed") << false;
  QTest::newRow("log view open") << true;
}

void TestBrokenStdout::window_keeps_working_with_a_broken_standard_output() {
  QFETCH(bool, logView);
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  store_settings({{setting::kComport.key, meter.portPath()},
                  {setting::kMbtimeout.key, 1},
                  {setting::kLogviewmode.key, logView}});
  QVERIFY(!stored_value(setting::kBaudRate.key).isValid());

  // The driver is loaded into the program; under AddressSanitizer it cannot
  // come after the sanitizer's runtime in the list of libraries.
  const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
  const ProcessEnd end = run_with_broken_stdout(
      FLOWTOOL_PATH, {},
      {"LD_PRELOAD=" WINDOW_DRIVER_PATH,
       "ASAN_OPTIONS=" + sanitizer + (sanitizer.isEmpty() ? "" : ":") + "verify_asan_link_order=0"},
      60);

  QVERIFY2(end.exited && end.exitCode == 0, qPrintable(end.describe()));
  const QString report =
      QString("window_driver: read done; log view %1").arg(logView ? "shows the read" : "closed");
  QVERIFY2(end.errorOutput.contains(report), qPrintable(end.describe()));
  QVERIFY2(end.errorOutput.contains("window_driver: standard output line-buffered"),
           qPrintable(end.describe()));
  QVERIFY(meter.requests().contains("slave=1 function=3 address=4112 count=2"));
  // Stored at exit, as on every exit.
  QCOMPARE(stored_value(setting::kBaudRate.key).toString(), QString("19200"));
  QCOMPARE(stored_value(setting::kComport.key).toString(), meter.portPath());
}

void TestBrokenStdout::window_console_into_a_file_is_line_buffered() {
  SimMeterProcess meter({"--set", "4112=16712", "--set", "4113=0"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  store_settings({{setting::kComport.key, meter.portPath()}, {setting::kMbtimeout.key, 1}});
  QTemporaryDir dir;
  const QString output = dir.filePath("console.txt");
  QProcess program;
  program.setStandardOutputFile(output);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("LD_PRELOAD", WINDOW_DRIVER_PATH);
  const QString sanitizer = environment.value("ASAN_OPTIONS");
  environment.insert("ASAN_OPTIONS",
                     sanitizer + (sanitizer.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
  program.setProcessEnvironment(environment);
  program.start(FLOWTOOL_PATH, {});
  QVERIFY(program.waitForFinished(60000));
  const QString errors = QString::fromUtf8(program.readAllStandardError());
  QVERIFY2(errors.contains("window_driver: read done"), qPrintable(errors));
  QVERIFY2(errors.contains("window_driver: standard output line-buffered"), qPrintable(errors));
  QFile file(output);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QVERIFY(QString::fromUtf8(file.readAll()).contains("12.5\n"));
}

QTEST_GUILESS_MAIN(TestBrokenStdout)
#include "test_broken_stdout.moc"

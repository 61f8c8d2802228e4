// A late answer never outlives the program that asked for it: one run gives
// up on a register that the meter answers late, and the next run, started at
// once, reads a register whose answer has the same length. It must print
// that register's own value, whether the first run ended on its timeout or
// on Ctrl-C.

#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include "cli_process.h"
#include "sim_meter_process.h"

namespace {

// Values that differ between the registers of each same-length pair.
const QStringList kPinnedMeter = {"--set", "4112=16712", "--set", "4113=0",  // flow 12.5
                                  "--set", "4114=16288", "--set", "4115=0",  // velocity 1.25
                                  "--set", "28=5700",    "--set", "31=10000"};

QStringList on(const SimMeterProcess& meter, const QStringList& arguments) {
  return QStringList{"--port", meter.portPath()} + arguments;
}

bool wait_for_request(const SimMeterProcess& meter, const QString& request) {
  QElapsedTimer timer;
  timer.start();
  while (!meter.requests().contains(request)) {
    if (timer.elapsed() > 20000) return false;
    QThread::msleep(5);
  }
  return true;
}

}  // namespace

class TestCliLateAnswers : public QObject {
  Q_OBJECT

 private slots:
  void next_run_prints_its_own_value_data();
  void next_run_prints_its_own_value();
  void next_run_prints_its_own_value_after_ctrl_c();
};

void TestCliLateAnswers::next_run_prints_its_own_value_data() {
  QTest::addColumn<QString>("lateRegisters");
  QTest::addColumn<QStringList>("givingUp");
  QTest::addColumn<QStringList>("next");
  QTest::addColumn<QStringList>("expected");

  QTest::newRow("version, then the serial number")
      << "51" << QStringList{"info"} << QStringList{"info", "--timeout", "5"}
      << QStringList{"name Virdal-K", "version 01.06.02", "serial 1234"};
  QTest::newRow("Kf, then Kq") << "31" << QStringList{"read", "kf"}
                               << QStringList{"read", "kq", "--timeout", "5"}
                               << QStringList{"kq 0.57"};
  QTest::newRow("flow, then velocity")
      << "4112-4113" << QStringList{"read", "flow"}
      << QStringList{"read", "velocity", "--timeout", "5"} << QStringList{"velocity 1.2500 m/s"};
}

void TestCliLateAnswers::next_run_prints_its_own_value() {
  QFETCH(QString, lateRegisters);
  QFETCH(QStringList, givingUp);
  QFETCH(QStringList, next);
  QFETCH(QStringList, expected);
  SimMeterProcess meter(kPinnedMeter + QStringList{"--late", "300@" + lateRegisters});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));

  const CliRun first = run_cli(on(meter, givingUp + QStringList{"--timeout", "0.2"}));
  QVERIFY2(first.exitCode == 1, first.describe());
  QVERIFY2(first.err.contains("timeout"), first.describe());

  const CliRun second = run_cli(on(meter, next));
  QVERIFY2(second.exitCode == 0, second.describe());
  QCOMPARE(second.outLines(), expected);
}

// Ctrl-C while the read waits for its answer: the program still leaves a
// clean line behind.
void TestCliLateAnswers::next_run_prints_its_own_value_after_ctrl_c() {
  SimMeterProcess meter(kPinnedMeter + QStringList{"--late", "1500@31"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QProcess first;
  first.setProgram(FLOWTOOL_CLI_PATH);
  first.setArguments(on(meter, {"read", "kf", "--timeout", "1"}));
  first.setStandardInputFile(QProcess::nullDevice());
  first.start();
  QVERIFY(wait_for_request(meter, "slave=1 function=3 address=31 count=1"));
  ::kill(static_cast<pid_t>(first.processId()), SIGINT);
  QVERIFY(first.waitForFinished(20000));
  QVERIFY(first.exitCode() != 0);

  const CliRun second = run_cli(on(meter, {"read", "kq", "--timeout", "5"}));
  QVERIFY2(second.exitCode == 0, second.describe());
  QCOMPARE(second.outLines(), QStringList{"kq 0.57"});
}

QTEST_MAIN(TestCliLateAnswers)
#include "test_cli_late_answers.moc"

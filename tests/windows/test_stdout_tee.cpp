// The standard output tee in a process of its own: order, volume beyond a
// pipe's capacity, the copy to the real standard output, the lines still
// buffered when the process ends, and a real standard output whose reader has
// gone.

#include <QProcess>
#include <QTest>

#include "broken_stdout_run.h"

class TestStdoutTee : public QObject {
  Q_OBJECT

 private slots:
  void every_line_reaches_receiver_and_real_output_in_order_data();
  void every_line_reaches_receiver_and_real_output_in_order();
  void lines_reach_the_receiver_when_standard_output_is_a_broken_pipe();
};

void TestStdoutTee::every_line_reaches_receiver_and_real_output_in_order_data() {
  QTest::addColumn<int>("count");
  QTest::newRow("a few lines") << 10;
  // Far more than a pipe holds, written without the receiver taking any.
  QTest::newRow("beyond the pipe's capacity") << 50000;
}

void TestStdoutTee::every_line_reaches_receiver_and_real_output_in_order() {
  QFETCH(int, count);
  QProcess probe;
  probe.start(STDOUT_TEE_PROBE_PATH, {QString::number(count)});
  QVERIFY2(probe.waitForFinished(60000), qPrintable(probe.errorString()));
  QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
           probe.readAllStandardError().constData());

  QStringList expected;
  for (int i = 1; i <= count; ++i) expected << QString("before %1").arg(i);
  for (int i = 1; i <= count; ++i) expected << QString("line %1").arg(i);
  expected << "after 1"
           << "after 2"
           << "after 3"
           << "last line, left in the C stream's buffer at exit";
  QString output = QString::fromUtf8(probe.readAllStandardOutput());
  QVERIFY(output.endsWith('\n'));
  output.chop(1);
  QCOMPARE(output.split('\n'), expected);
}

void TestStdoutTee::lines_reach_the_receiver_when_standard_output_is_a_broken_pipe() {
  // The original standard output's reader has gone before the first byte:
  // every copy fails, and the receiver must still get every line, also far
  // more than the pipe holds. The probe exits 1 when it did not.
  const ProcessEnd end = run_with_broken_stdout(STDOUT_TEE_PROBE_PATH, {"50000"}, {}, 60);
  QVERIFY2(end.exited && end.exitCode == 0, qPrintable(end.describe()));
}

QTEST_GUILESS_MAIN(TestStdoutTee)
#include "test_stdout_tee.moc"

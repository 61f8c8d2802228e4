// The live trend against the simulated meter: it samples on its timer
// through the program's queue, each failed value is a gap of its own
// quantity and counted, a good value between gaps is a point, it stops on
// Stop, Disconnect and the window's close, it opens only while connected and
// within the screen, and Export CSV writes the command line's poll form in
// the dialect chosen.

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QXYSeries>
#include <QtTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/settings_table.h"
#include "program_driver.h"
#include "program_session.h"
#include "settings_fixture.h"
#include "windows/modal.h"
#include "windows/trend_window.h"

namespace key = element_key;

namespace {

// Needs an open trend window, since its pointer is used unchecked. A failed QVERIFY here returns
// from this helper only: the failure is recorded, but the calling test runs on.
void press_in_trend(Program& program, const char* button) {
  auto* found = program.trendwindow()->findChild<QPushButton*>(button);
  QVERIFY(found);
  QTest::mouseClick(found, Qt::LeftButton);
  // Runs what the click put in the program's queue, so that the caller can check its effect as
  // soon as this returns.
  program.dispatchPending();
}

// Runs the program's loop until the trend holds `count` samples (the
// timer posts them), or the wait gives up.
bool wait_for_samples(Program& program, std::size_t count) {
  // Two loops must turn here: qWaitFor processes Qt events, which lets the timer fire, and the
  // predicate then dispatches what was posted to the program's queue. Gives false after 30 s.
  return QTest::qWaitFor(
      [&] {
        program.dispatchPending();
        // `count` is the total held, not the number of new samples, so a caller that wants one
        // more passes the present size plus 1.
        return program.trendwindow()->samples().size() >= count;
      },
      30000);
}

void set_address(Program& program, int address) {
  element<QSpinBox>(program.mainwindow(), key::kAddressBox)->setValue(address);
}

}  // namespace

// Each test builds its own ProgramSession, so samples and gap counts start from nothing in every
// one of them.
class TestTrend : public QObject {
  Q_OBJECT

 private slots:
  void runs_with_gaps_and_stops_on_disconnect() {
    // The two registers are one 32-bit float, high word first: 16712 is 0x4148, and 0x41480000 is
    // 12.5. That number is exact in binary, so the checks below can compare it without a
    // tolerance.
    ProgramSession session(pins({{4112, 16712}, {4113, 0}}));  // flow 12.5
    REQUIRE_READY(session);
    Program& program = session.program();
    choose_menu_entry(program, key::kTrendEntry);
    TrendWindow* trend = program.trendwindow();
    QVERIFY(trend);
    trend->findChild<QDoubleSpinBox*>(key::kTrendIntervalBox)->setValue(0.5);
    press_in_trend(program, key::kTrendStartButton);
    QVERIFY(trend->running());
    // Two samples, not one, show that the timer repeats after Start.
    QVERIFY(wait_for_samples(program, 2));
    QCOMPARE(trend->samples().back().values[kTrendFlow].value, std::optional<double>(12.5));

    // Nobody answers at address 12: a gap, counted; then samples again.
    set_address(program, 12);
    // Counted after the address change, so the next sample to arrive is one that was read at
    // address 12.
    const std::size_t before = trend->samples().size();
    QVERIFY(wait_for_samples(program, before + 1));
    set_address(program, 1);
    QVERIFY(wait_for_samples(program, trend->samples().size() + 1));
    // How many samples fail depends on timing, so only a lower bound is fixed here; the later
    // checks compare with gaps() itself.
    QVERIFY(trend->gaps(kTrendFlow) >= 1);
    const auto flow = trend->figures(kTrendFlow);
    QVERIFY(flow);
    // A failed value must stay out of the figures: were it counted as 0, the minimum would be 0
    // and not 12.5.
    QCOMPARE(flow->min, 12.5);
    QCOMPARE(flow->max, 12.5);
    const QString figures = element<QLabel>(trend, key::kTrendFigures)->text();
    QVERIFY2(figures.contains("мин 12.500000, сред 12.500000, макс 12.500000"),
             qPrintable(figures));
    QVERIFY2(figures.contains(QString("неудачных чтений: %1").arg(trend->gaps(kTrendFlow))),
             qPrintable(figures));

    // Export: the command line's CSV form, one row a sample.
    press_in_trend(program, key::kTrendStopButton);
    // Sampling must have ended before the export, or a later sample would upset the comparison of
    // rows with samples below.
    QVERIFY(!trend->running());
    QTemporaryDir dir;
    const QString path = dir.filePath("trend.csv");
    // Set before the press, because the file dialog is modal and opens while the Export press is
    // being handled; this answer picks the path and accepts it.
    set_next_modal_answer([path](QDialog& dialog) {
      qobject_cast<QFileDialog*>(&dialog)->selectFile(path);
      dialog.accept();
    });
    press_in_trend(program, key::kTrendExportButton);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Skipping empty parts drops the piece after the last newline, which would otherwise count as
    // a row.
    const QStringList rows = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.first(),
             QString("time,flow_m3h,velocity_ms,volume,flow_error,velocity_error,volume_error"));
    QCOMPARE(rows.size(), qsizetype(trend->samples().size()) + 1);
    // A good row has UTC time with milliseconds, flow with 6 decimals, velocity with 4, volume
    // with 6, then three empty error columns.
    const QRegularExpression good(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z,12\.500000,-?\d+\.\d{4},-?\d+\.\d{6},,,$)");
    // A failed row has three empty values, then the error text three times: \1 demands that all
    // three columns say the same. A row with only some values failed matches neither pattern and
    // fails the test.
    const QRegularExpression failed(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z,,,,(.+),\1,\1$)");
    int failedRows = 0;
    for (const QString& row : rows.mid(1)) {
      const bool isFailed = failed.match(row).hasMatch();
      QVERIFY2(isFailed || good.match(row).hasMatch(), qPrintable(row));
      failedRows += isFailed;
    }
    // With address 12 silent all three quantities fail together, so the failed rows equal the gaps
    // of flow alone.
    QCOMPARE(failedRows, trend->gaps(kTrendFlow));

    // Disconnect stops the timer; no sample is taken afterwards.
    press_in_trend(program, key::kTrendStartButton);
    QVERIFY(trend->running());
    session.press(key::kConnectButton);
    QVERIFY(!program.state().connectstatus());
    QVERIFY(!trend->running());
    const std::size_t taken = trend->samples().size();
    // Posted by hand after the disconnect, this stands for a sample event still queued when the
    // timer stopped; handling it must add nothing.
    program.queue().post(trend, key::kTrendSample);  // one the timer had posted
    program.dispatchPending();
    QCOMPARE(trend->samples().size(), taken);
    // Start without a connection is refused: the trend stays stopped and status bar 1 gives the
    // reason.
    press_in_trend(program, key::kTrendStartButton);
    QVERIFY(!trend->running());
    QCOMPARE(session.text(key::kStatusBar), QString("Тренд работает только при подключении"));
  }

  void a_failing_volume_keeps_flow_and_velocity() {
    // Every volume read has a bad CRC; flow and velocity answer.
    ProgramSession session(pins({{4112, 16712}, {4113, 0}}) << "--bad-crc@4120-4123");
    REQUIRE_READY(session);
    Program& program = session.program();
    choose_menu_entry(program, key::kTrendEntry);
    TrendWindow* trend = program.trendwindow();
    QVERIFY(trend);
    // It opens within the screen, and stays there as failures are said.
    const QRect room = trend->screen()->availableGeometry();
    QVERIFY2(room.contains(trend->frameGeometry()),
             qPrintable(QString("%1,%2 %3x%4")
                            .arg(trend->frameGeometry().x())
                            .arg(trend->frameGeometry().y())
                            .arg(trend->frameGeometry().width())
                            .arg(trend->frameGeometry().height())));
    trend->findChild<QDoubleSpinBox*>(key::kTrendIntervalBox)->setValue(0.5);
    press_in_trend(program, key::kTrendStartButton);
    QVERIFY(wait_for_samples(program, 3));
    press_in_trend(program, key::kTrendStopButton);
    QVERIFY(room.contains(trend->frameGeometry()));

    // Read after Stop, so the number is final and can serve as the expected count for points, gaps
    // and rows.
    const int taken = int(trend->samples().size());
    QCOMPARE(trend->gaps(kTrendFlow), 0);
    QCOMPARE(trend->gaps(kTrendVelocity), 0);
    QCOMPARE(trend->gaps(kTrendVolume), taken);
    QCOMPARE(trend->figures(kTrendFlow)->max, 12.5);
    // Velocity is not pinned, so only the presence of its figures is checked, not their value.
    QVERIFY(trend->figures(kTrendVelocity));
    // The flow is one line through every sample.
    int flowPoints = 0;
    // One quantity may be spread over several series of the same name, so the points are summed
    // over all of them.
    for (QAbstractSeries* series : trend->findChild<QChartView*>()->chart()->series())
      if (series->name() == "Расход, м3/ч")
        flowPoints += int(static_cast<QXYSeries*>(series)->count());
    QCOMPARE(flowPoints, taken);
    const QString figures = element<QLabel>(trend, key::kTrendFigures)->text();
    QVERIFY2(figures.contains("Накопленный объем: неудачных чтений: " + QString::number(taken)),
             qPrintable(figures));
    QVERIFY2(figures.contains("В последнем опросе не прочитано: Накопленный объем: "),
             qPrintable(figures));
    // The line on the last poll names only what failed in it, so flow must not appear there.
    QVERIFY2(!figures.contains("не прочитано: Расход"), qPrintable(figures));

    // Exported in poll's dialect chosen in the window, and the choice kept.
    auto* separator = trend->findChild<QComboBox*>(key::kTrendSeparatorBox);
    // The test never touches the separator box: ticking the decimal comma must itself move it to
    // the semicolon.
    trend->findChild<QCheckBox*>(key::kTrendDecimalCommaBox)->setChecked(true);
    QCOMPARE(separator->currentData().toInt(), int(';'));  // a comma cannot separate
    trend->findChild<QCheckBox*>(key::kTrendLocalTimeBox)->setChecked(true);
    QTemporaryDir dir;
    const QString path = dir.filePath("trend.csv");
    set_next_modal_answer([path](QDialog& dialog) {
      qobject_cast<QFileDialog*>(&dialog)->selectFile(path);
      dialog.accept();
    });
    press_in_trend(program, key::kTrendExportButton);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.first(),
             QString("time;flow_m3h;velocity_ms;volume;flow_error;velocity_error;volume_error"));
    QCOMPARE(rows.size(), taken + 1);
    // The time now carries a UTC offset instead of Z. After velocity come four separators in a
    // row, for the empty volume and the empty flow and velocity errors, then the volume's error.
    const QRegularExpression row(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d;12,500000;-?\d+,\d{4};;;;.+$)");
    for (const QString& line : rows.mid(1)) QVERIFY2(row.match(line).hasMatch(), qPrintable(line));
    QCOMPARE(stored_value(setting::kTrendcsv.key).toString(),
             QString("semicolon decimal-comma local-time"));

    // The next trend window starts with the choice.
    trend->close();
    program.dispatchPending();
    // The old window must be gone before the menu entry is chosen again; otherwise the style read
    // below could be the old window's own and prove nothing about the stored choice.
    QVERIFY(QTest::qWaitFor([&] { return !program.trendwindow(); }));
    choose_menu_entry(program, key::kTrendEntry);
    const TrendExportStyle style = program.trendwindow()->exportStyle();
    QVERIFY(style.csv.separator == ';' && style.csv.decimalComma && style.localTime);
  }

  // The samples are handed straight to addSample and Start is not pressed, so the window holds
  // exactly these six.
  void a_good_value_between_gaps_is_a_point() {
    ProgramSession session;
    REQUIRE_READY(session);
    Program& program = session.program();
    choose_menu_entry(program, key::kTrendEntry);
    TrendWindow* trend = program.trendwindow();
    QVERIFY(trend);
    // Flow answers in samples 0, 2, 4 and 5; most of the rest fail.
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 6; ++i) {
      TrendSample sample{start.addSecs(i), {}};
      // Every value is first marked failed; the line after the loop then replaces flow in samples
      // 0, 2, 4 and 5, giving 1, 3, 5 and 6. Velocity and volume fail in all six.
      for (SampleValue& value : sample.values) {
        value.failure = Failure{"timeout"};
        value.cause = "timeout";
      }
      if (i == 0 || i == 2 || i >= 4) sample.values[kTrendFlow] = SampleValue{1.0 + i, {}, {}};
      trend->addSample(sample);
    }
    int alone = 0;
    int lined = 0;
    for (QAbstractSeries* series : trend->findChild<QChartView*>()->chart()->series()) {
      if (series->name() != "Расход, м3/ч") continue;
      // A good value with no good neighbour has nothing to be joined to by a line, so it goes to a
      // scatter series; neighbours such as samples 4 and 5 form a line.
      if (series->type() == QAbstractSeries::SeriesTypeScatter)
        alone += int(static_cast<QXYSeries*>(series)->count());
      else
        lined += int(static_cast<QXYSeries*>(series)->count());
    }
    QCOMPARE(alone, 2);  // samples 0 and 2
    QCOMPARE(lined, 2);  // samples 4 and 5
    // Flow is missing in samples 1 and 3 only.
    QCOMPARE(trend->gaps(kTrendFlow), 2);
    QCOMPARE(trend->gaps(kTrendVelocity), 6);
  }

  void stop_and_close_end_the_sampling() {
    ProgramSession session;
    REQUIRE_READY(session);
    Program& program = session.program();
    choose_menu_entry(program, key::kTrendEntry);
    // A QPointer turns null when the window is deleted, so the checks after close() can ask
    // whether it still exists.
    QPointer<TrendWindow> trend = program.trendwindow();
    press_in_trend(program, key::kTrendStartButton);
    QVERIFY(wait_for_samples(program, 1));
    press_in_trend(program, key::kTrendStopButton);
    QVERIFY(!trend->running());

    press_in_trend(program, key::kTrendStartButton);
    QVERIFY(trend->running());
    trend->close();  // the window's close control
    program.dispatchPending();
    // Whether the window is already deleted at this point is left open; if it still exists, it
    // must have stopped sampling.
    QVERIFY(!trend || !trend->running());
    QVERIFY(QTest::qWaitFor([&] { return !trend; }));
    QVERIFY(!program.trendwindow());
    QVERIFY(program.state().connectstatus());  // the main window goes on
  }

  // The menu entry can be chosen without a connection, but it then opens no window and status bar
  // 1 says why.
  void opens_only_while_connected() {
    ProgramSession session({}, ProgramSession::Line::NotConnected);
    REQUIRE_READY(session);
    choose_menu_entry(session.program(), key::kTrendEntry);
    QVERIFY(!session.program().trendwindow());
    QCOMPARE(session.text(key::kStatusBar), QString("Тренд работает только при подключении"));
  }
};

QTEST_MAIN(TestTrend)
#include "test_trend.moc"

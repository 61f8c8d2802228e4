// The log view window on the real program: what it shows, Clear, closing and
// reopening through the Properties dialog, and its place beside the main
// window.

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <cstdio>
#include <memory>

#include "app/console_error.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/settings_table.h"
#include "link/console.h"
#include "modal_answer.h"
#include "window_fixture.h"
#include "windows/log_view.h"

namespace key = element_key;

namespace {

const QVariantMap kLogViewOn = {{setting::kLogviewmode.key, true}};

QStringList shown_lines(QWidget* logwindow) {
  show_pending_output();
  const QString text = element_text(logwindow, key::kOutputArea);
  return text.isEmpty() ? QStringList() : text.split('\n');
}

int log_windows_shown() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == window_name::kLogView && widget->isVisible()) ++count;
  return count;
}

void expect_beside_main_window(Program& program) {
  const QRect main = program.mainwindow()->frameGeometry();
  const QRect log = program.logwindow()->frameGeometry();
  QCOMPARE(log.left(), main.left() + main.width());
  QCOMPARE(log.top(), main.top());
}

// Chooses File > Properties, sets the switch and confirms with Ok.
void confirm_properties(Program& program, bool logviewmode) {
  answer_next_modal([logviewmode](QWidget* dialog) {
    element<QCheckBox>(dialog, key::kLogViewSwitch)->setChecked(logviewmode);
    QTest::mouseClick(element<QPushButton>(dialog, key::kOkButton), Qt::LeftButton);
  });
  program.queue().post(program.mainwindow(), "Параметры::_key_properties_");
  program.dispatchPending();
}

}  // namespace

class TestLogView : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { drop_size_hint_warnings(); }
  void opens_at_start_up_only_with_the_switch_on();
  void opens_empty_beside_the_main_window();
  void shows_every_line_written_in_order();
  void clear_data();
  void clear();
  void keeps_the_most_recent_lines_data();
  void keeps_the_most_recent_lines();
  void the_program_keeps_the_product_bound();
  void closing_forgets_the_window_and_the_program_goes_on_data();
  void closing_forgets_the_window_and_the_program_goes_on();
  void confirmed_properties_opens_no_second_window_data();
  void confirmed_properties_opens_no_second_window();
};

void TestLogView::opens_at_start_up_only_with_the_switch_on() {
  auto off = start_program();
  QVERIFY(!off->logwindow());
  QCOMPARE(log_windows_shown(), 0);
  off.reset();

  auto on = start_program(kLogViewOn);
  QVERIFY(on->logwindow());
  QCOMPARE(log_windows_shown(), 1);
  QCOMPARE(on->logwindow()->windowTitle(), QString("Log View"));
}

void TestLogView::opens_empty_beside_the_main_window() {
  console_line("written before the window exists");
  std::printf("[01][03][10][10][00][02][C1][0E]\n");  // a trace line, left unflushed
  auto program = start_program(kLogViewOn);
  QWidget* logwindow = program->logwindow();

  QCOMPARE(shown_lines(logwindow), QStringList());
  expect_beside_main_window(*program);
  auto* area = element<QPlainTextEdit>(logwindow, key::kOutputArea);
  QVERIFY(area);
  QVERIFY(QFontInfo(area->font()).fixedPitch());
  QCOMPARE(area->font().pointSize(), 10);
  QVERIFY(element<QPushButton>(logwindow, key::kClose));
  QVERIFY(element<QPushButton>(logwindow, key::kClear));
}

void TestLogView::shows_every_line_written_in_order() {
  auto program = start_program(kLogViewOn);
  // The console log flushes each line; the Modbus trace is plain printf that
  // stays in the C stream's buffer until the next flush.
  console_line("Открываем порт");
  std::printf("Opening /dev/pts/3 at 19200 bauds (N, 8, 1)\n");
  std::printf("[01][03][10][10][00][02][C1][0E]\n");
  std::printf("Waiting for a confirmation...\n");
  std::printf("<01><03><04><41><48><00><00><6E><19>\n");
  console_items({"FLOW", "12.500000"});
  console_error("Modbus exception 2");

  QCOMPARE(shown_lines(program->logwindow()),
           QStringList({"Открываем порт", "Opening /dev/pts/3 at 19200 bauds (N, 8, 1)",
                        "[01][03][10][10][00][02][C1][0E]", "Waiting for a confirmation...",
                        "<01><03><04><41><48><00><00><6E><19>", "FLOW 12.500000",
                        "Ошибка: Modbus exception 2"}));

  // Lines keep coming while the window is minimised, and follow the end.
  program->logwindow()->showMinimized();
  for (int i = 0; i < 200; ++i) console_line("line " + std::to_string(i));
  const QStringList lines = shown_lines(program->logwindow());
  QCOMPARE(lines.size(), 207);
  QCOMPARE(lines.last(), QString("line 199"));
  auto* area = element<QPlainTextEdit>(program->logwindow(), key::kOutputArea);
  QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
}

void TestLogView::clear_data() {
  QTest::addColumn<bool>("logviewmode");
  QTest::addColumn<bool>("fromLogWindow");
  QTest::addColumn<bool>("cleared");
  QTest::newRow("Clear button, switch on") << true << true << true;
  QTest::newRow("Clear button, switch off") << false << true << false;
  QTest::newRow("main window's context menu, switch on") << true << false << false;
}

void TestLogView::clear() {
  QFETCH(bool, logviewmode);
  QFETCH(bool, fromLogWindow);
  QFETCH(bool, cleared);
  auto program = start_program(kLogViewOn);
  QWidget* logwindow = program->logwindow();
  console_line("a line to clear");
  QCOMPARE(shown_lines(logwindow), QStringList("a line to clear"));

  program->state().settings.logviewmode = logviewmode;
  if (fromLogWindow)
    QTest::mouseClick(element<QPushButton>(logwindow, key::kClear), Qt::LeftButton);
  else
    program->queue().post(program->mainwindow(), key::kClear);
  program->dispatchPending();

  QCOMPARE(shown_lines(logwindow), cleared ? QStringList() : QStringList("a line to clear"));
  QCOMPARE(program->logwindow(), logwindow);
  console_line("a line after");
  QCOMPARE(shown_lines(logwindow).last(), QString("a line after"));
}

// A window of its own with a small bound, fed through standard output as
// the program's is: what it holds after `written` lines, after a Clear, and
// after more lines again.
void TestLogView::keeps_the_most_recent_lines_data() {
  QTest::addColumn<int>("bound");
  QTest::addColumn<int>("written");
  QTest::newRow("fewer lines than the bound") << 3 * kLogViewLinesPerBlock << 20;
  QTest::newRow("the bound exactly") << 3 * kLogViewLinesPerBlock << 3 * kLogViewLinesPerBlock;
  QTest::newRow("one line past the bound")
      << 3 * kLogViewLinesPerBlock << 3 * kLogViewLinesPerBlock + 1;
  QTest::newRow("many times the bound") << 3 * kLogViewLinesPerBlock << 500;
  QTest::newRow("a bound of one paragraph") << kLogViewLinesPerBlock << 100;
}

void TestLogView::keeps_the_most_recent_lines() {
  QFETCH(int, bound);
  QFETCH(int, written);
  EventQueue queue;
  std::unique_ptr<QWidget> logwindow(logview_window(queue, bound));
  auto* area = element<QPlainTextEdit>(logwindow.get(), key::kOutputArea);
  QVERIFY(area);

  const auto write_and_check = [&](const QString& prefix, int count) {
    for (int i = 0; i < count; ++i) console_line((prefix + QString::number(i)).toStdString());
    const QStringList shown = shown_lines(logwindow.get());
    // Every line up to the bound; past it at most the bound, and less by
    // under a paragraph.
    const int least = count <= bound ? count : bound - kLogViewLinesPerBlock + 1;
    QVERIFY2(shown.size() <= bound && shown.size() >= least,
             qPrintable(QString::number(shown.size())));
    // The newest lines, in the order written: the oldest went first.
    QStringList newest;
    for (int i = count - static_cast<int>(shown.size()); i < count; ++i)
      newest << prefix + QString::number(i);
    QCOMPARE(shown, newest);
    // Scrolled to the newest line.
    QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    // What the operator copies has one line break between lines, also where
    // the area joined lines into one paragraph.
    area->selectAll();
    QCOMPARE(area->textCursor().selection().toPlainText(), newest.join('\n'));
  };
  write_and_check("line ", written);

  area->clear();  // what "Clear" does
  QCOMPARE(shown_lines(logwindow.get()), QStringList());
  write_and_check("after clear ", written);
}

// The program's own window: the bound is the product's.
void TestLogView::the_program_keeps_the_product_bound() {
  auto program = start_program(kLogViewOn);
  auto* area = element<QPlainTextEdit>(program->logwindow(), key::kOutputArea);
  QVERIFY(area);
  QCOMPARE(area->maximumBlockCount() * kLogViewLinesPerBlock, kLogViewMaxLines);
  QVERIFY(!area->isUndoRedoEnabled());
}

void TestLogView::closing_forgets_the_window_and_the_program_goes_on_data() {
  QTest::addColumn<bool>("byButton");
  QTest::newRow("Close button") << true;
  QTest::newRow("close control") << false;
}

void TestLogView::closing_forgets_the_window_and_the_program_goes_on() {
  QFETCH(bool, byButton);
  auto program = start_program(kLogViewOn);
  QPointer<QWidget> logwindow = program->logwindow();
  if (byButton)
    QTest::mouseClick(element<QPushButton>(logwindow, key::kClose), Qt::LeftButton);
  else
    logwindow->close();
  // The close control alone does not close it; the loop does.
  QVERIFY(logwindow->isVisible());
  program->dispatchPending();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  QVERIFY(!logwindow);
  QVERIFY(!program->logwindow());
  QVERIFY(!program->finished());
  QVERIFY(program->mainwindow()->isVisible());
  // Nothing was saved: only the switch is in the store.
  QVERIFY(!stored_value(setting::kComport.key).isValid());
  QVERIFY(!stored_value(setting::kMbtimeout.key).isValid());

  // Lines written meanwhile do not show in the next window, which stands
  // beside the main window where it is now.
  console_line("written while no window is open");
  program->mainwindow()->move(program->mainwindow()->pos() + QPoint(40, 30));
  confirm_properties(*program, true);
  QVERIFY(program->logwindow());
  QCOMPARE(log_windows_shown(), 1);
  QCOMPARE(shown_lines(program->logwindow()), QStringList());
  expect_beside_main_window(*program);
}

void TestLogView::confirmed_properties_opens_no_second_window_data() {
  QTest::addColumn<bool>("logviewmode");
  QTest::newRow("switch left on") << true;
  QTest::newRow("switch turned off") << false;
}

void TestLogView::confirmed_properties_opens_no_second_window() {
  QFETCH(bool, logviewmode);
  auto program = start_program(kLogViewOn);
  QWidget* logwindow = program->logwindow();
  console_line("shown before the dialog");

  confirm_properties(*program, logviewmode);

  QCOMPARE(program->state().settings.logviewmode, logviewmode);
  QCOMPARE(program->logwindow(), logwindow);
  QCOMPARE(log_windows_shown(), 1);
  QCOMPARE(shown_lines(logwindow), QStringList("shown before the dialog"));
}

QTEST_MAIN(TestLogView)
#include "test_log_view.moc"

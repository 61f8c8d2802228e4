// The waits for the line as the window lives through them: a silent meter
// ends Read All after its first read, Stop and Escape end a wait and the
// reads queued behind it, Disconnect drops the queued reads, the request
// after a Stop still waits for a quiet line, and no handler starts inside
// another while one waits.

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/window_waiter.h"
#include "documented_registers.h"
#include "program_session.h"

namespace key = element_key;

namespace {

QPushButton* stop_button(ProgramSession& session) {
  return element<QPushButton>(session.program().mainwindow(), key::kStopButton);
}

// What status bar 1 and the Stop button showed when the next wait showed
// itself; then `action` runs inside that wait.
struct ShownWait {
  QString bar;
  bool stopVisible = false;
  bool seen = false;
};

void on_next_wait(ProgramSession& session, ShownWait& shown, std::function<void()> action) {
  WindowWaiter::setOnNextWaitShown([&session, &shown, action] {
    shown.seen = true;
    shown.bar = session.text(key::kStatusBar);
    shown.stopVisible = stop_button(session)->isVisible();
    if (action) action();
  });
}

void click_stop(ProgramSession& session) {
  QTest::mouseClick(stop_button(session), Qt::LeftButton);
}

const QStringList kFlowAndVelocity = pins({{4112, 16712}, {4113, 0}, {4114, 16464}, {4115, 0}});

}  // namespace

class TestWaits : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { WindowWaiter::setOnNextWaitShown(nullptr); }

  void silent_meter_ends_read_all_after_its_first_read();
  void stop_ends_the_wait_and_the_queued_reads_data();
  void stop_ends_the_wait_and_the_queued_reads();
  void disconnect_drops_the_queued_reads();
  void the_request_after_a_stop_waits_for_a_quiet_line();
  void no_handler_starts_while_one_waits();
  void disconnect_shows_its_wait_and_stop_ends_it();
};

void TestWaits::silent_meter_ends_read_all_after_its_first_read() {
  ProgramSession session({"--silent"});
  REQUIRE_READY(session);
  ShownWait shown;
  on_next_wait(session, shown, {});
  session.press(key::kReadAllButton);

  QVERIFY(shown.seen);
  QCOMPARE(
      shown.bar,
      QString("Объемный расход: Прочитать: ждём ответа от адреса 1 на 19200 бод, осталось 1 с"));
  QVERIFY(shown.stopVisible);
  QVERIFY(!stop_button(session)->isVisible());
  QCOMPARE(session.requests(), QStringList{read_request(1, documented::kFlowRate, 2)});
  const QStringList lines = session.finishConsole();
  QVERIFY2(lines_match(lines, {"Read All", "Ошибка: *",
                               "Read All stopped: no answer from slave 1 at 19200 baud"}),
           qPrintable(lines.join(" | ")));
  QCOMPARE(session.text(key::kStatusBar),
           QString("Нет ответа от адреса 1 на 19200 бод: «Прочитать все» прервано; см. Файл > "
                   "Найти прибор..."));
}

void TestWaits::stop_ends_the_wait_and_the_queued_reads_data() {
  QTest::addColumn<bool>("escape");
  QTest::newRow("Stop button") << false;
  QTest::newRow("Escape key") << true;
}

void TestWaits::stop_ends_the_wait_and_the_queued_reads() {
  QFETCH(bool, escape);
  ProgramSession session({"--silent"});
  REQUIRE_READY(session);
  ShownWait shown;
  on_next_wait(session, shown, [&session, escape] {
    if (escape)
      QTest::keyClick(element<QWidget>(session.program().mainwindow(), key::kAddressBox),
                      Qt::Key_Escape);
    else
      click_stop(session);
  });
  session.press(key::kReadAllButton);

  QVERIFY(shown.seen);
  QVERIFY(!stop_button(session)->isVisible());
  QVERIFY(session.program().queue().empty());
  QCOMPARE(session.requests(), QStringList{read_request(1, documented::kFlowRate, 2)});
  const QStringList lines = session.finishConsole();
  QCOMPARE(lines, (QStringList{"Read All", "Ошибка: stopped by the operator"}));
  QCOMPARE(session.text(key::kStatusBar), QString("Остановлено оператором"));
}

void TestWaits::disconnect_drops_the_queued_reads() {
  ProgramSession session(kFlowAndVelocity);
  REQUIRE_READY(session);
  Program& program = session.program();
  MainWindow* window = program.mainwindow();
  // Read All posts its reads; Disconnect is pressed before the first runs.
  QTest::mouseClick(element<QPushButton>(window, key::kReadAllButton), Qt::LeftButton);
  auto readAll = program.queue().take();
  QVERIFY(readAll);
  program.dispatch(std::move(*readAll));
  QVERIFY(program.queue().size() > 1);
  QTest::mouseClick(element<QPushButton>(window, key::kConnectButton), Qt::LeftButton);
  program.dispatchPending();

  QVERIFY(!session.state().connectstatus());
  QCOMPARE(session.requests(), QStringList());
  const QString port = session.meter().portPath();
  QCOMPARE(session.finishConsole(),
           (QStringList{"Read All", "mb close", "serial close", port + " disconnect"}));
}

void TestWaits::the_request_after_a_stop_waits_for_a_quiet_line() {
  // The flow answer comes half a second after the response timeout, with the
  // length of a velocity answer. The flow read is stopped at once; the
  // velocity read that follows must wait until the line is quiet, and not
  // take the late flow answer as its own.
  ProgramSession session(kFlowAndVelocity + QStringList{"--late", "1500@4112"});
  REQUIRE_READY(session);
  ShownWait shown;
  on_next_wait(session, shown, [&session] { click_stop(session); });
  session.press(key::kReadFlowButton);
  QVERIFY(shown.seen);
  session.press(key::kReadVelocityButton);

  const QStringList lines = session.finishConsole();
  QCOMPARE(lines, (QStringList{"Ошибка: stopped by the operator", "3.25"}));
  QCOMPARE(session.text(key::kVelocityField), QString("3.2500"));
  QCOMPARE(session.text(key::kFlowField), QString());
  QCOMPARE(session.requests(), (QStringList{read_request(1, documented::kFlowRate, 2),
                                            read_request(1, documented::kFlowVelocity, 2)}));
}

void TestWaits::no_handler_starts_while_one_waits() {
  // While the flow read waits, the operator presses another Read button and
  // closes the window: the press is not taken, and the close waits in the
  // queue until the flow read has ended, even when the loop is asked to run.
  ProgramSession session(QStringList{"--silent@4112"} + kFlowAndVelocity);
  REQUIRE_READY(session);
  Program& program = session.program();
  MainWindow* window = program.mainwindow();
  ShownWait shown;
  std::size_t queuedAfterPress = 99;
  std::size_t queuedAfterClose = 99;
  bool finishedInside = true;
  on_next_wait(session, shown, [&] {
    QTest::mouseClick(element<QPushButton>(window, key::kReadVelocityButton), Qt::LeftButton);
    queuedAfterPress = program.queue().size();
    window->close();
    program.dispatchPending();
    queuedAfterClose = program.queue().size();
    finishedInside = program.finished();
  });
  session.press(key::kReadFlowButton);
  // What came during the wait is the loop's next pass.
  program.dispatchPending();

  QVERIFY(shown.seen);
  QCOMPARE(queuedAfterPress, std::size_t{0});
  QCOMPARE(queuedAfterClose, std::size_t{1});
  QVERIFY(!finishedInside);
  QVERIFY(program.finished());
  QCOMPARE(session.requests(), QStringList{read_request(1, documented::kFlowRate, 2)});
  const QStringList lines = session.finishConsole();
  QVERIFY2(lines_match(lines, {"Ошибка: *"}), qPrintable(lines.join(" | ")));
}

void TestWaits::disconnect_shows_its_wait_and_stop_ends_it() {
  // A read without answer leaves the line owing a quiet time; Disconnect
  // waits for it with status bar 1 saying so, and Stop ends the wait: the
  // port is closed all the same.
  ProgramSession session({"--silent"});
  REQUIRE_READY(session);
  session.press(key::kReadFlowButton);
  ShownWait shown;
  on_next_wait(session, shown, [&session] { click_stop(session); });
  session.press(key::kConnectButton);

  QVERIFY(shown.seen);
  QCOMPARE(
      shown.bar,
      QString("Отключение: ждём тишины на линии перед закрытием порта (19200 бод), осталось 1 с"));
  QVERIFY(!session.state().connectstatus());
  const QString port = session.meter().portPath();
  const QStringList lines = session.finishConsole();
  QVERIFY2(lines_match(lines, {"Ошибка: *", "mb close", "serial close", port + " disconnect"}),
           qPrintable(lines.join(" | ")));
}

QTEST_MAIN(TestWaits)
#include "test_waits.moc"

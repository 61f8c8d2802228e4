// The About box: its ten lines, and a box that goes when dismissed and can be
// dragged by its text.

#include <sys/utsname.h>

#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "app/main_window.h"
#include "modal_answer.h"
#include "window_fixture.h"
#include "windows/about_box.h"

namespace {

// Checks the text lines of the About box against the running system, then opens the real box and
// drags it with synthetic mouse events sent to its text label. The box blocks in its own loop, so
// the drag and the closing click run in an answer armed beforehand, and the results are compared
// after the box has returned.
void send_mouse(QWidget* widget, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons) {
  const QPoint global = widget->mapToGlobal(local);
  // Qt gives a move event no causing button; the buttons still held travel in the separate state
  // argument, which is empty on release.
  QMouseEvent event(type, QPointF(local), QPointF(global),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

class TestAboutBox : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { drop_size_hint_warnings(); }
  void lines();
  void dismissed_box_returns_and_drags_by_its_text();
};

void TestAboutBox::lines() {
  auto program = start_program();  // selects the Russian table
  const QStringList lines = about_lines();
  QCOMPARE(lines.size(), 10);
  QCOMPARE(lines[0], QString("Korvant KLS Ondrix"));
  QCOMPARE(lines[1], QString("Версия ПО:1.0.2"));

  // Asks the kernel directly, so the expected values follow the machine the test runs on.
  struct utsname names {};
  QCOMPARE(::uname(&names), 0);
  QCOMPARE(lines[2], QString("Система: ") + names.sysname);
  QCOMPARE(lines[3], QString("Выпуск ОС: ") + names.release);
  QCOMPARE(lines[4], QString("Версия ОС: ") + names.version);
  QCOMPARE(lines[5], QString("Машина: ") + names.machine);
  QVERIFY(lines[6].startsWith("Процессор: "));
  QVERIFY(lines[7].startsWith(QString("Платформа: ") + names.sysname + "-" + names.release));
  QVERIFY(lines[8].startsWith("Версия среды выполнения: glibc "));
  QCOMPARE(lines[9], QString("Версия интерфейса: ") + qVersion());
  // The box joins the lines with newlines, so a line break inside one would show up as an extra
  // line.
  for (const QString& line : lines) QVERIFY2(!line.contains('\n'), qPrintable(line));
}

void TestAboutBox::dismissed_box_returns_and_drags_by_its_text() {
  auto program = start_program();
  QString text;
  QPoint moved;
  answer_next_modal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    text = box->text();
    QLabel* label = nullptr;
    // The label is found by its content, because a message box can hold other labels, such as one
    // for the icon.
    for (auto* candidate : box->findChildren<QLabel*>())
      if (candidate->text() == text) label = candidate;
    const QPoint start = box->pos();
    send_mouse(label, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    send_mouse(label, QEvent::MouseMove, {35, 25}, Qt::LeftButton);
    send_mouse(label, QEvent::MouseButtonRelease, {35, 25}, Qt::NoButton);
    // Measured after the release, so a further jump at that point would show. The pointer went
    // from (5, 5) to (35, 25), hence the expected shift of (30, 20).
    moved = box->pos() - start;
    QTest::mouseClick(qobject_cast<QPushButton*>(box->buttons().first()), Qt::LeftButton);
  });
  // Returns only once the armed answer has clicked the button, so the locals captured by reference
  // are still alive while it runs.
  show_about_box(program->mainwindow());
  QCOMPARE(text, about_lines().join('\n'));
  QCOMPARE(moved, QPoint(30, 20));
  QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestAboutBox)
#include "test_about_box.moc"

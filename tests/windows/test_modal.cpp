// The seam through which tests answer modal windows: the answer runs once,
// inside the dialog's own loop while the dialog is shown, and a dialog that
// the answer leaves open is rejected instead of blocking the test.

#include <QDialog>
#include <QTest>

#include "error_output_capture.h"
#include "windows/modal.h"

class TestModal : public QObject {
  Q_OBJECT

 private slots:
  void answer_runs_once_on_the_shown_dialog();
  void dialog_left_open_is_rejected_with_a_warning();
};

void TestModal::answer_runs_once_on_the_shown_dialog() {
  QDialog dialog;
  int calls = 0;
  bool shownAndModal = false;
  set_next_modal_answer([&](QDialog& shown) {
    ++calls;
    shownAndModal = &shown == &dialog && shown.isVisible() && shown.isModal();
    shown.done(42);
  });
  QVERIFY(next_modal_answer_pending());
  QCOMPARE(run_modal(dialog), 42);
  QCOMPARE(calls, 1);
  QVERIFY(shownAndModal);
  QVERIFY(!next_modal_answer_pending());
}

void TestModal::dialog_left_open_is_rejected_with_a_warning() {
  QDialog dialog;
  dialog.setObjectName("left_open");
  set_next_modal_answer([](QDialog&) {});
  ErrorOutputCapture errors;
  QCOMPARE(run_modal(dialog), int(QDialog::Rejected));
  QCOMPARE(errors.lines(), QStringList("flowtool: warning: the scripted answer left the dialog "
                                       "'left_open' open; it is rejected"));
}

QTEST_MAIN(TestModal)
#include "test_modal.moc"

// The Properties dialog: what each way of ending it returns, and what the
// program then does to the log-view switch in memory and in the settings
// store.

#include <QCheckBox>
#include <QLabel>
#include <QTemporaryFile>
#include <QTest>

#include "app/element_keys.h"
#include "app/settings_table.h"
#include "console_capture.h"
#include "dialog_answers.h"
#include "language_dicts.h"
#include "modal_answer.h"
#include "window_fixture.h"
#include "windows/properties_dialog.h"

namespace key = element_key;

// Drives the Properties dialog with scripted answers. A test registers a lambda first and opens
// the dialog second, because the opening call returns only after the dialog has ended; the lambda
// copies what it sees into locals that are checked afterwards. The dialog is called on its own for
// its return value, then through the program's menu for the effect on the settings in memory and
// in the store.
class TestPropertiesDialog : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { drop_size_hint_warnings(); }
  void shows_the_switch_as_it_is_now();
  void answer_data();
  void answer();
  void store_that_cannot_be_written_says_so_once();
};

void TestPropertiesDialog::shows_the_switch_as_it_is_now() {
  auto program = start_program({{setting::kLogviewmode.key, true}});
  // The store says true and memory now says false, so an unticked box shows that the dialog reads
  // the settings in memory.
  program->state().settings.logviewmode = false;  // changed earlier in this run
  QString title;
  // Starts as the opposite of the expected result, so the later check cannot pass by default.
  bool ticked = true;
  QString okText;
  QString cancelText;
  QStringList labels;
  answer_next_modal([&](QWidget* dialog) {
    title = dialog->windowTitle();
    auto* box = element<QCheckBox>(dialog, key::kLogViewSwitch);
    ticked = box->isChecked();
    labels << box->text();
    // The check box text was added first, so the expected list has it ahead of the separate label.
    for (auto* label : dialog->findChildren<QLabel*>()) labels << label->text();
    okText = element<QPushButton>(dialog, key::kOkButton)->text();
    cancelText = element<QPushButton>(dialog, key::kCancelButton)->text();
    give_answer(dialog, Answer::CancelButton);
  });
  choose_menu_entry(*program, key::kPropertiesEntry);
  // An answer is used up by the dialog it runs in; one still pending here would mean that no
  // dialog opened.
  QVERIFY(!next_modal_answer_pending());
  QCOMPARE(title, QString("Параметры"));
  QVERIFY(!ticked);
  QCOMPARE(labels, QStringList({"Журнал обмена:", "Вкл/Выкл"}));
  QCOMPARE(okText, QString("ОК"));
  QCOMPARE(cancelText, QString("Отмена"));
}

void TestPropertiesDialog::answer_data() {
  QTest::addColumn<bool>("startOn");
  QTest::addColumn<bool>("tick");
  QTest::addColumn<Answer>("answer");
  QTest::addColumn<bool>("confirmed");

  QTest::newRow("Ok turns it on") << false << true << Answer::OkButton << true;
  QTest::newRow("Ok turns it off") << true << false << Answer::OkButton << true;
  // Neither the start nor the answer has the switch on, yet a confirmed false must end up in the
  // store, which had no entry for it.
  QTest::newRow("Ok untouched still stores") << false << false << Answer::OkButton << true;
  QTest::newRow("Enter acts as Ok") << false << true << Answer::EnterKey << true;
  QTest::newRow("Cancel") << false << true << Answer::CancelButton << false;
  QTest::newRow("close control acts as Cancel") << true << false << Answer::CloseControl << false;
}

void TestPropertiesDialog::answer() {
  QFETCH(bool, startOn);
  QFETCH(bool, tick);
  QFETCH(Answer, answer);
  QFETCH(bool, confirmed);
  const auto operatorAnswers = [&](QWidget* dialog) {
    auto* box = element<QCheckBox>(dialog, key::kLogViewSwitch);
    // The tick column is the wanted end state, not a click: a click toggles the box, so it is sent
    // only when the state differs. "Ok untouched" therefore sends none.
    if (box->isChecked() != tick) QTest::mouseClick(box, Qt::LeftButton);
    give_answer(dialog, answer);
  };

  // The dialog alone returns what was confirmed.
  answer_next_modal(operatorAnswers);
  // The optional keeps a confirmed false apart from a cancelled dialog, which returns no value at
  // all.
  QCOMPARE(properties_window(startOn, nullptr),
           confirmed ? std::optional<bool>(tick) : std::nullopt);

  // The program applies it.
  auto program =
      start_program(startOn ? QVariantMap{{setting::kLogviewmode.key, true}} : QVariantMap{});
  answer_next_modal(operatorAnswers);
  choose_menu_entry(*program, key::kPropertiesEntry);
  QVERIFY(!next_modal_answer_pending());

  // For "close control acts as Cancel" the box goes from true to false but is not confirmed, so
  // true is expected.
  const bool expected = confirmed ? tick : startOn;
  QCOMPARE(program->state().settings.logviewmode, expected);
  if (confirmed)
    QCOMPARE(stored_value(setting::kLogviewmode.key), QVariant(tick));
  else
    QCOMPARE(stored_value(setting::kLogviewmode.key).isValid(), startOn);
  // Nothing else is written.
  QVERIFY(!stored_value(setting::kComport.key).isValid());
  QVERIFY(!stored_value(setting::kMbtimeout.key).isValid());
}

void TestPropertiesDialog::store_that_cannot_be_written_says_so_once() {
  // A directory cannot be made below a regular file, whoever runs the test.
  QTemporaryFile blocker;
  // The file gets its name and exists on disk only once it is open, and the path built below needs
  // both.
  QVERIFY(blocker.open());
  // The settings path is global to the process, so it is remembered here and put back at the end
  // for whatever runs later.
  const QString ownPath = qEnvironmentVariable("XDG_CONFIG_HOME");
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName() + "/config");
  ConsoleCapture console;
  {
    // The path change comes first because it affects only QSettings objects created after it. The
    // inner block destroys the program before the path is put back and the console is read, so its
    // shutdown is covered too.
    Program program;
    program.startUp();
    answer_next_modal([](QWidget* dialog) {
      element<QCheckBox>(dialog, key::kLogViewSwitch)->setChecked(true);
      give_answer(dialog, Answer::OkButton);
    });
    choose_menu_entry(program, key::kPropertiesEntry);
    // The failed write does not undo the choice: the switch stays on in memory for this run.
    QVERIFY(program.state().settings.logviewmode);
  }
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ownPath);

  const QStringList errors = console.consoleLines().filter(QRegularExpression("^Ошибка: "));
  QCOMPARE(errors.size(), 1);
  // The blocker's path in the message ties the single error to this store rather than to some
  // other failure.
  QVERIFY2(errors.first().contains(blocker.fileName()), qPrintable(errors.first()));
}

QTEST_MAIN(TestPropertiesDialog)
#include "test_properties_dialog.moc"

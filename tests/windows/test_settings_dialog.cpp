// The Settings dialog: what it shows, what each way of ending it returns, and
// what the program then does to the timeout, the line framing and the
// settings store.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "app/element_keys.h"
#include "app/main_window.h"
#include "app/settings_table.h"
#include "dialog_answers.h"
#include "modal_answer.h"
#include "window_fixture.h"
#include "windows/settings_dialog.h"

namespace key = element_key;

namespace {

// A store with a framing other than the one Ok resets to.
const QVariantMap kStored = {
    {setting::kComport.key, "/dev/ttyFLOW7"},
    {setting::kBaudRate.key, "9600"},
    {setting::kMbaddress.key, 17},
    {setting::kMbtimeout.key, 3},
    {setting::kSerstopbits.key, 2},
    {setting::kSerbytesize.key, 7},
    {setting::kSerparity.key, "E"},
    {setting::kSerxonxoff.key, 1},
};

// The four line-framing settings held as QVariant, so a check can convert them with toInt or
// toString, or compare them unconverted with an earlier copy of the settings.
struct Framing {
  QVariant stopbits, bytesize, parity, xonxoff;
};

// The cast only makes state() callable through a const reference. The function reads and returns
// copies, so a Framing does not follow later changes to the program.
Framing framing_of(const Program& program) {
  const SettingsValues& s = const_cast<Program&>(program).state().settings;
  return {s.serstopbits, s.serbytesize, s.serparity, s.serxonxoff};
}

// The dialog as the program shows it for kStored.
SettingsShown stored_shown() {
  // The timeout of 3 matches kStored, so one expected value serves both the direct call and the
  // run through the program.
  return {{}, "/dev/ttyFLOW7", {4800, 9600, 19200, 57600, 115200}, "9600", 17, 3};
}

// Collects the entries in index order, whichever one is selected. The key must name a combo box in
// the dialog, as the pointer is used unchecked.
QStringList choices(QWidget* dialog, const QString& key) {
  QStringList list;
  auto* box = element<QComboBox>(dialog, key);
  for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
  return list;
}

}  // namespace

// What the operator does in the dialog before ending it.
enum class Edits { None, Everything, TypeTimeout };
// Lets Edits be a QTest data column. The macro has to stand at global scope, which is why the
// unnamed namespace is closed before it and opened again after.
Q_DECLARE_METATYPE(Edits)

namespace {

void edit(QWidget* dialog, Edits edits) {
  if (edits == Edits::None) return;
  auto* timeout = element<QSpinBox>(dialog, key::kTimeoutBox);
  timeout->setFocus();
  // Selecting the old text makes the typed 7 replace the 3 instead of joining it as a two-digit
  // number.
  timeout->selectAll();
  QTest::keyClicks(timeout, "7");
  if (edits == Edits::TypeTimeout) return;
  set_element_text(dialog, key::kStopBitsBox, "2");
  // Two stop bits, Even and Xon/Xoff all differ from the framing expected after Ok, so a dialog
  // that passed these boxes on would be caught.
  set_element_text(dialog, key::kParityBox, "Even");
  set_element_text(dialog, key::kBaudBox, "4800");
  element<QCheckBox>(dialog, key::kXonXoffSwitch)->setChecked(true);
  element<QSpinBox>(dialog, key::kAddressBox)->setValue(50);
}

}  // namespace

// Checks the Settings dialog by scripting the operator: a test registers an answer, opens the
// dialog directly or from the menu, and compares results once the blocking call is back. The
// direct call shows that only a timeout is returned, or no value on cancel. The run through the
// program shows the timeout applied and the framing reset on Ok, with the store left as it was.
class TestSettingsDialog : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { drop_size_hint_warnings(); }
  void shows_the_values_loaded_at_start_up();
  void answer_data();
  void answer();
  void timeout_text_that_is_no_valid_value_never_reaches_the_program_data();
  void timeout_text_that_is_no_valid_value_never_reaches_the_program();
};

void TestSettingsDialog::shows_the_values_loaded_at_start_up() {
  auto program = start_program(kStored);
  // The main window's boxes changed since start-up; the dialog does not follow.
  set_element_text(program->mainwindow(), key::kBaudBox, "115200");
  // 42 and 115200 differ from the stored 17 and 9600, so the values read from the dialog tell
  // which source it uses.
  element<QSpinBox>(program->mainwindow(), key::kAddressBox)->setValue(42);

  ElementValues values;
  QMap<QString, QStringList> lists;
  QStringList texts;
  QString title;
  int headingSize = 0;
  answer_next_modal([&](QWidget* dialog) {
    title = dialog->windowTitle();
    values = element_values(dialog);
    for (const char* box :
         {key::kPortBox, key::kBaudBox, key::kDataBitsBox, key::kStopBitsBox, key::kParityBox})
      lists[box] = choices(dialog, box);
    for (auto* label : dialog->findChildren<QLabel*>()) texts << label->text();
    // Check boxes are abstract buttons too, so their captions appear in the expected list between
    // the refresh button and the Ok button.
    for (auto* button : dialog->findChildren<QAbstractButton*>()) texts << button->text();
    headingSize = dialog->findChildren<QLabel*>().first()->font().pointSize();
    give_answer(dialog, Answer::CancelButton);
  });
  choose_menu_entry(*program, key::kSettingsEntry);
  QVERIFY(!next_modal_answer_pending());

  QCOMPARE(title, QString("Настройки"));
  // The store holds 7 data bits, 2 stop bits, parity E and Xon/Xoff on, yet the dialog is expected
  // to show 8, 1, None and off: the framing boxes do not reflect the stored framing.
  const ElementValues expected = {
      {key::kPortBox, "/dev/ttyFLOW7"}, {key::kBaudBox, "9600"},      {key::kDataBitsBox, "8"},
      {key::kStopBitsBox, "1"},         {key::kParityBox, "None"},    {key::kRtsCtsSwitch, false},
      {key::kDsrDtrSwitch, false},      {key::kXonXoffSwitch, false}, {key::kRs485Switch, false},
      {key::kAddressBox, 17},           {key::kTimeoutBox, 3},
  };
  QCOMPARE(values, expected);
  // The stored port is listed after the entries of comlist.
  QCOMPARE(lists[key::kPortBox], program->state().comlist + QStringList("/dev/ttyFLOW7"));
  QCOMPARE(lists[key::kBaudBox], QStringList({"4800", "9600", "19200", "57600", "115200"}));
  QCOMPARE(lists[key::kDataBitsBox], QStringList({"8", "7", "6", "5"}));
  QCOMPARE(lists[key::kStopBitsBox], QStringList({"1", "1.5", "2"}));
  QCOMPARE(lists[key::kParityBox], QStringList({"None", "Odd", "Even", "Mark", "Space"}));
  QCOMPARE(texts, QStringList({"Настройки COM порта", "Порт", "Скорость", "Data Bits", "Stop Bits",
                               "Parity", "(Platform specified)", "Адрес", "Таймаут", "Обновить",
                               "RTS/CTS", "DSR/DTR", "Xon/Xoff", "RS485 Mode", "ОК", "Отмена"}));
  QCOMPARE(headingSize, 16);
}

void TestSettingsDialog::answer_data() {
  QTest::addColumn<Edits>("edits");
  QTest::addColumn<Answer>("answer");
  QTest::addColumn<QString>("focus");
  QTest::addColumn<bool>("confirmed");
  QTest::addColumn<int>("mbtimeout");

  QTest::newRow("Ok untouched") << Edits::None << Answer::OkButton << "" << true << 3;
  QTest::newRow("Ok after changing everything")
      << Edits::Everything << Answer::OkButton << "" << true << 7;
  QTest::newRow("Enter in the timeout box")
      << Edits::TypeTimeout << Answer::EnterKey << "" << true << 7;
  QTest::newRow("Enter in the baud box")
      << Edits::Everything << Answer::EnterKey << key::kBaudBox << true << 7;
  // Enter confirms even with the focus on Cancel, so this row expects a returned timeout, the
  // unchanged 3.
  QTest::newRow("Enter on the Cancel button")
      << Edits::None << Answer::EnterKey << key::kCancelButton << true << 3;
  // 7 is typed here as well, but the expected timeout stays 3 because the edit is dropped.
  QTest::newRow("Cancel") << Edits::Everything << Answer::CancelButton << "" << false << 3;
  QTest::newRow("close control") << Edits::Everything << Answer::CloseControl << "" << false << 3;
}

void TestSettingsDialog::answer() {
  QFETCH(Edits, edits);
  QFETCH(Answer, answer);
  QFETCH(QString, focus);
  QFETCH(bool, confirmed);
  QFETCH(int, mbtimeout);
  // Used for two dialogs, and registered anew before each because an answer serves one dialog
  // only.
  const auto operatorAnswers = [&](QWidget* dialog) {
    edit(dialog, edits);
    give_answer(dialog, answer, focus);
  };

  // The dialog alone returns the confirmed timeout.
  answer_next_modal(operatorAnswers);
  QCOMPARE(settings_window(stored_shown(), nullptr),
           confirmed ? std::optional<int>(mbtimeout) : std::nullopt);

  // The program applies it.
  auto program = start_program(kStored);
  // A copy taken before the dialog opens; a reference would change along with the program and make
  // the comparisons below meaningless.
  const SettingsValues before = program->state().settings;
  answer_next_modal(operatorAnswers);
  choose_menu_entry(*program, key::kSettingsEntry);
  QVERIFY(!next_modal_answer_pending());

  const SettingsValues& after = program->state().settings;
  QCOMPARE(after.mbtimeout, mbtimeout);
  const Framing framing = framing_of(*program);
  // Ok sets the framing to 1, 8, N and 0 whatever the boxes say. From the stored 2, 7, E and 1,
  // both the untouched row and the row that picks 2 and Even end up there.
  if (confirmed) {
    QCOMPARE(framing.stopbits.toInt(), 1);
    QCOMPARE(framing.bytesize.toInt(), 8);
    QCOMPARE(framing.parity.toString(), QString("N"));
    QCOMPARE(framing.xonxoff.toInt(), 0);
  } else {
    QCOMPARE(framing.stopbits, before.serstopbits);
    QCOMPARE(framing.bytesize, before.serbytesize);
    QCOMPARE(framing.parity, before.serparity);
    QCOMPARE(framing.xonxoff, before.serxonxoff);
  }
  // Port, baud rate and address are shown only; the main window keeps its own.
  QCOMPARE(after.comport, before.comport);
  QCOMPARE(after.baudRate, before.baudRate);
  QCOMPARE(after.mbaddress, before.mbaddress);
  // The "Everything" rows choose 4800 in the dialog, and the main window must still show 9600.
  QCOMPARE(text_of(*program, key::kBaudBox), QString("9600"));
  // The dialog writes nothing; the timeout is stored at exit.
  for (auto it = kStored.begin(); it != kStored.end(); ++it)
    QCOMPARE(stored_value(it.key()).toString(), it.value().toString());
}

void TestSettingsDialog::timeout_text_that_is_no_valid_value_never_reaches_the_program_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<Answer>("answer");
  QTest::addColumn<int>("mbtimeout");
  QTest::newRow("in range") << "8" << Answer::OkButton << 8;
  QTest::newRow("in range, Enter") << "8" << Answer::EnterKey << 8;
  // Rejected text gives 3, the timeout the dialog was opened with, and not the nearest allowed
  // value: both 0 and 11 lie outside the range and both fall back to 3.
  QTest::newRow("zero") << "0" << Answer::OkButton << 3;
  QTest::newRow("zero, Enter") << "0" << Answer::EnterKey << 3;
  QTest::newRow("above the range") << "11" << Answer::OkButton << 3;
  QTest::newRow("negative") << "-2" << Answer::OkButton << 3;
  QTest::newRow("empty") << "" << Answer::EnterKey << 3;
  QTest::newRow("not a number") << "abc" << Answer::OkButton << 3;
  // The fraction is neither rounded nor cut to 2; it falls back to 3 like the other invalid texts.
  QTest::newRow("fraction") << "2.5" << Answer::OkButton << 3;
}

void TestSettingsDialog::timeout_text_that_is_no_valid_value_never_reaches_the_program() {
  QFETCH(QString, text);
  QFETCH(Answer, answer);
  QFETCH(int, mbtimeout);
  answer_next_modal([&](QWidget* dialog) {
    // Pasted text passes no key-by-key check.
    auto* box = element<QSpinBox>(dialog, key::kTimeoutBox);
    box->setFocus();
    // Writes to the spin box's inner line edit, because setValue takes an integer and would force
    // it into the range, leaving no invalid text to test.
    box->findChild<QLineEdit*>()->setText(text);
    give_answer(dialog, answer, key::kTimeoutBox);
  });
  // Invalid text does not block or cancel the dialog: it still returns a confirmed value, which is
  // the old timeout.
  QCOMPARE(settings_window(stored_shown(), nullptr), std::optional<int>(mbtimeout));
}

QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"

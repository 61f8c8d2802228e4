// The parameter files against the simulated meter: Save writes the command
// line's snapshot form under the proposed name, Compare marks what differs
// and writes nothing, Restore writes only what differs and reads it back,
// refuses another meter's file unless confirmed a second time, and shows a
// value the meter did not keep as a failure.

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/field_freshness.h"
#include "app/main_window.h"
#include "device/encodings.h"
#include "device/snapshot_file.h"
#include "documented_registers.h"
#include "program_driver.h"
#include "program_session.h"
#include "windows/modal.h"

namespace key = element_key;

namespace {

using TableAnswer = std::function<void(QDialog&, const QStringList& rows)>;

// The rows of a parameter table, cells joined by '|'.
QStringList table_rows(QDialog& dialog) {
  QStringList rows;
  auto* table = element<QTreeWidget>(&dialog, key::kParameterTable);
  for (int i = 0; table && i < table->topLevelItemCount(); ++i) {
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c) cells << table->topLevelItem(i)->text(c);
    rows << cells.join('|');
  }
  return rows;
}

// Answers the file chooser with `path`, then the window after it with
// `next` (none: no window is expected after the chooser).
void answer_file_then(const QString& path, ModalAnswer next = nullptr) {
  set_next_modal_answer([path, next](QDialog& dialog) {
    auto* chooser = qobject_cast<QFileDialog*>(&dialog);
    QVERIFY(chooser);
    if (next) set_next_modal_answer(next);
    chooser->selectFile(path);
    static_cast<QDialog*>(chooser)->accept();
  });
}

// A window's answer that checks its name and ends it with `result`.
ModalAnswer table_answer(const char* name, int result, QStringList* rows, QString* intro,
                         ModalAnswer next = nullptr) {
  return [=](QDialog& dialog) {
    QCOMPARE(dialog.objectName(), QString(name));
    *rows = table_rows(dialog);
    if (intro) *intro = element<QLabel>(&dialog, key::kParameterIntro)->text();
    if (next) set_next_modal_answer(next);
    dialog.done(result);
  };
}

// Restores from `path`, accepting the plan and the result; their rows go to
// `plan` and `result`.
void restore_accepting(ProgramSession& session, const QString& path, QStringList* plan,
                       QStringList* result) {
  answer_file_then(path, table_answer(window_name::kRestorePlan, QDialog::Accepted, plan, nullptr,
                                      table_answer(window_name::kRestoreResult, QDialog::Accepted,
                                                   result, nullptr)));
  choose_menu_entry(session.program(), key::kRestoreParametersEntry);
}

Snapshot saved_snapshot(ProgramSession& session, const QString& path) {
  answer_file_then(path);
  choose_menu_entry(session.program(), key::kSaveParametersEntry);
  const auto loaded = load_snapshot(path.toStdString());
  if (!loaded) qWarning("%s", loaded.failure().text.c_str());
  return loaded ? loaded.value() : Snapshot{};
}

// The file with kq one step away from the meter's, and another serial
// number when asked.
void write_changed(const QString& path, Snapshot snapshot, int serialOffset = 0) {
  std::uint16_t& kq = snapshot.raw[0];
  kq = raw_value_accepted(Parameter::Kq, kq + 1) ? kq + 1 : kq - 1;
  snapshot.meter.serialNumber += serialOffset;
  QVERIFY(save_text_file(path.toStdString(), snapshot_document(snapshot)));
}

QStringList writes(ProgramSession& session) { return session.requests().filter("function=6"); }

}  // namespace

class TestParameterFiles : public QObject {
  Q_OBJECT

 private slots:
  void save_compare_and_restore() {
    ProgramSession session;
    REQUIRE_READY(session);
    QTemporaryDir dir;
    QString proposed;
    QString saveText;
    set_next_modal_answer([&](QDialog& dialog) {
      auto* chooser = qobject_cast<QFileDialog*>(&dialog);
      QVERIFY(chooser);
      proposed = QFileInfo(chooser->selectedFiles().value(0)).fileName();
      // So do the file chooser's.
      auto* buttons = chooser->findChild<QDialogButtonBox*>();
      QVERIFY(buttons);
      saveText = buttons->button(QDialogButtonBox::Save)->text().remove('&');
      chooser->selectFile(dir.filePath("asfound.json"));
      dialog.accept();
    });
    const QString dayBefore = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    choose_menu_entry(session.program(), key::kSaveParametersEntry);
    const QString dayAfter = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    const auto found = load_snapshot(dir.filePath("asfound.json").toStdString());
    QVERIFY2(found, found ? "" : found.failure().text.c_str());
    // The name the README documents, meter-<serial>-<date>.json: the serial
    // number the simulated meter answers and the day of the save (UTC, as the
    // file's time; either day when midnight passed meanwhile).
    QVERIFY2(proposed == "meter-1234-" + dayBefore + ".json" ||
                 proposed == "meter-1234-" + dayAfter + ".json",
             qPrintable(proposed));
    QCOMPARE(session.text(key::kStatusBar), "Параметры сохранены: " + dir.filePath("asfound.json"));
    QCOMPARE(saveText, QString("Сохранить"));

    // Compare: the file's kq differs from the meter's; nothing is written.
    const QString changed = dir.filePath("changed.json");
    write_changed(changed, found.value());
    session.forgetSoFar();
    QStringList rows;
    QString intro;
    answer_file_then(
        changed, table_answer(window_name::kParameterCompare, QDialog::Accepted, &rows, &intro));
    choose_menu_entry(session.program(), key::kCompareParametersEntry);
    QCOMPARE(rows.size(), 4);
    QVERIFY2(rows[0].startsWith("kq|") && rows[0].endsWith("|различается"), qPrintable(rows[0]));
    for (const QString& row : rows.mid(1)) QVERIFY2(row.endsWith('|'), qPrintable(row));
    QCOMPARE(intro, QString("Значения файла и прибора сейчас; различаются: 1"));
    QVERIFY(writes(session).isEmpty());

    // Restore: the plan holds kq alone; it is written and reads back.
    QStringList plan;
    QStringList result;
    restore_accepting(session, changed, &plan, &result);
    QVERIFY(!next_modal_answer_pending());
    QCOMPARE(plan.size(), 1);
    QVERIFY2(plan[0].startsWith("kq|"), qPrintable(plan[0]));
    QCOMPARE(result.size(), 1);
    QVERIFY2(result[0].endsWith("|ок"), qPrintable(result[0]));
    QCOMPARE(session.text(key::kStatusBar), QString("Параметры восстановлены"));
    QVERIFY(!writes(session).isEmpty());

    // The meter now holds the file: nothing more to restore.
    answer_file_then(changed);
    choose_menu_entry(session.program(), key::kRestoreParametersEntry);
    QCOMPARE(session.text(key::kStatusBar), QString("Прибор уже содержит значения файла"));
  }

  void another_meters_file_needs_a_second_yes() {
    ProgramSession session;
    REQUIRE_READY(session);
    QTemporaryDir dir;
    const Snapshot found = saved_snapshot(session, dir.filePath("found.json"));
    const QString other = dir.filePath("other.json");
    write_changed(other, found, 1);
    session.forgetSoFar();

    QStringList plan;
    QString intro;
    QString question;
    auto answer_question = [&](int button) -> ModalAnswer {
      return [&question, button](QDialog& dialog) {
        QCOMPARE(dialog.objectName(), QString(window_name::kOtherMeterQuestion));
        auto& box = static_cast<QMessageBox&>(dialog);
        question = box.text();
        QVERIFY(box.defaultButton() == box.button(QMessageBox::No));
        // The toolkit's own buttons speak the window's language.
        QCOMPARE(box.button(QMessageBox::No)->text().remove('&'), QString("Нет"));
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), QString("Да"));
        box.button(static_cast<QMessageBox::StandardButton>(button))->click();
      };
    };
    answer_file_then(other, table_answer(window_name::kRestorePlan, QDialog::Accepted, &plan,
                                         &intro, answer_question(QMessageBox::No)));
    choose_menu_entry(session.program(), key::kRestoreParametersEntry);
    QVERIFY(!next_modal_answer_pending());
    const QString mismatch = QString("Файл прибора с серийным номером %1; у этого прибора %2")
                                 .arg(found.meter.serialNumber + 1)
                                 .arg(found.meter.serialNumber);
    QVERIFY2(intro.contains(mismatch), qPrintable(intro));
    QVERIFY2(question.contains(mismatch), qPrintable(question));
    QCOMPARE(session.text(key::kStatusBar), QString("Ничего не записано: файл другого прибора"));
    QVERIFY(writes(session).isEmpty());

    // Compare asks as well: No compares nothing, Yes shows the table with
    // the other serial number said.
    answer_file_then(other, answer_question(QMessageBox::No));
    choose_menu_entry(session.program(), key::kCompareParametersEntry);
    QVERIFY(!next_modal_answer_pending());
    QCOMPARE(session.text(key::kStatusBar), QString("Ничего не сравнено: файл другого прибора"));
    QStringList compared;
    answer_file_then(other, [&](QDialog& dialog) {
      set_next_modal_answer(
          table_answer(window_name::kParameterCompare, QDialog::Accepted, &compared, &intro));
      answer_question(QMessageBox::Yes)(dialog);
    });
    choose_menu_entry(session.program(), key::kCompareParametersEntry);
    QVERIFY(!next_modal_answer_pending());
    QCOMPARE(compared.size(), 4);
    QVERIFY2(intro.contains(mismatch), qPrintable(intro));

    QStringList result;
    answer_file_then(other, table_answer(window_name::kRestorePlan, QDialog::Accepted, &plan,
                                         nullptr, [&](QDialog& dialog) {
                                           set_next_modal_answer(
                                               table_answer(window_name::kRestoreResult,
                                                            QDialog::Accepted, &result, nullptr));
                                           answer_question(QMessageBox::Yes)(dialog);
                                         }));
    choose_menu_entry(session.program(), key::kRestoreParametersEntry);
    QVERIFY(!next_modal_answer_pending());
    QCOMPARE(result.size(), 1);
    QCOMPARE(session.text(key::kStatusBar), QString("Параметры восстановлены"));
    // The operator's No was a choice, not a failure.
    const QStringList lines = session.finishConsole();
    QVERIFY2(lines.filter("Ошибка").isEmpty(), qPrintable(lines.join(" | ")));
  }

  void a_value_not_kept_is_a_failure() {
    ProgramSession session({"--ignore-writes"});
    REQUIRE_READY(session);
    QTemporaryDir dir;
    const Snapshot found = saved_snapshot(session, dir.filePath("found.json"));
    const QString changed = dir.filePath("changed.json");
    write_changed(changed, found);
    QStringList plan;
    QStringList result;
    restore_accepting(session, changed, &plan, &result);
    QCOMPARE(result.size(), 1);
    QVERIFY2(result[0].endsWith("|прибор не хранит записанное значение"), qPrintable(result[0]));
    QCOMPARE(session.text(key::kStatusBar), QString("Восстановление не удалось"));
    const QString tip = element<QLabel>(session.program().mainwindow(), key::kStatusBar)->toolTip();
    QVERIFY2(tip.startsWith("kq: "), qPrintable(tip));
    // The field shows what the meter kept, not the file's value.
    QCOMPARE(session.text(key::kKqField),
             QString::fromStdString(coefficient_text(found.rawOf(Parameter::Kq))));
    QCOMPARE(field_look(session.program(), key::kKqField).look, FieldLook::Look::Fresh);
  }

  void the_window_shows_what_save_and_restore_read() {
    ProgramSession session(pins({{documented::kCoeffKq, 5700},
                                 {documented::kCoeffKf, 12345},
                                 {documented::kDn, 14},
                                 {documented::kFieldType, 1}}));
    REQUIRE_READY(session);
    Program& program = session.program();
    QTemporaryDir dir;
    // Typed and never written: Save puts the meter's value over it.
    session.type(key::kKqField, "9");
    Snapshot found = saved_snapshot(session, dir.filePath("found.json"));
    const QList<QPair<QString, QString>> saved = {
        {key::kKqField, "0.57"},
        {key::kKfField, "1.2345"},
        {key::kDnBox, "100"},
        {key::kFieldTypeBox, "Type2"},
        {key::kFieldTypeFrequency, "2.500 Hz"},
        {key::kSerialText, QString::number(found.meter.serialNumber)},
        {key::kVersionText, QString::fromStdString(found.meter.versionText)}};
    for (const auto& [field, text] : saved) {
      QCOMPARE(session.text(field), text);
      QCOMPARE(field_look(program, field).look, FieldLook::Look::Fresh);
    }

    // Restore a file with other coefficients and DN: the fields show the
    // read-backs.
    found.raw = {12345, 5700, 17, 1};
    const QString other = dir.filePath("other.json");
    QVERIFY(save_text_file(other.toStdString(), snapshot_document(found)));
    QStringList plan;
    QStringList result;
    restore_accepting(session, other, &plan, &result);
    QCOMPARE(result.size(), 3);
    for (const auto& [field, text] : QList<QPair<QString, QString>>{
             {key::kKqField, "1.2345"}, {key::kKfField, "0.57"}, {key::kDnBox, "200"}}) {
      QCOMPARE(session.text(field), text);
      QCOMPARE(field_look(program, field).look, FieldLook::Look::Fresh);
    }
  }

  void refused_files_and_no_connection() {
    ProgramSession session;
    REQUIRE_READY(session);
    QTemporaryDir dir;
    const QString garbled = dir.filePath("garbled.json");
    QVERIFY(save_text_file(garbled.toStdString(), "{\"format\": \"something else\"}\n"));
    session.forgetSoFar();
    answer_file_then(garbled);
    choose_menu_entry(session.program(), key::kRestoreParametersEntry);
    QCOMPARE(session.text(key::kStatusBar), QString("Файл не является файлом параметров"));
    QVERIFY(writes(session).isEmpty());

    session.press(key::kConnectButton);
    QVERIFY(!session.state().connectstatus());
    for (const char* entry :
         {key::kSaveParametersEntry, key::kCompareParametersEntry, key::kRestoreParametersEntry}) {
      choose_menu_entry(session.program(), entry);
      QVERIFY(!next_modal_answer_pending());
      QCOMPARE(session.text(key::kStatusBar),
               QString("Файлы параметров работают только при подключении"));
    }
  }
};

QTEST_MAIN(TestParameterFiles)
#include "test_parameter_files.moc"

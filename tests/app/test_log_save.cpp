// The log view's save button: the lines the view holds go to the file the
// operator chooses, as they appeared on standard output, and read back the
// same; a file that cannot be written is reported and nothing is left.

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/settings_table.h"
#include "console_capture.h"
#include "link/console.h"
#include "program_driver.h"
#include "windows/log_view.h"
#include "windows/modal.h"

namespace key = element_key;

namespace {

// Answers the next file chooser with `path`, or cancels it when empty.
void answer_file_dialog(const QString& path) {
  set_next_modal_answer([path](QDialog& dialog) {
    auto* chooser = qobject_cast<QFileDialog*>(&dialog);
    QVERIFY(chooser);
    QCOMPARE(chooser->acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(chooser->selectedFiles().value(0).contains("flowtool-log-"));
    if (path.isEmpty()) return dialog.reject();
    chooser->selectFile(path);
    static_cast<QDialog*>(chooser)->accept();
  });
}

// Empties the view of what the test framework wrote to standard output.
void clear_log_view(Program& program) {
  show_pending_output();
  program.queue().post(program.logwindow(), key::kClear);
  program.dispatchPending();
}

void press_save(Program& program) {
  auto* button = program.logwindow()->findChild<QPushButton*>(key::kLogSaveButton);
  QVERIFY(button);
  QCOMPARE(button->text(), QString("Сохранить..."));
  QTest::mouseClick(button, Qt::LeftButton);
  program.dispatchPending();
  QVERIFY(!next_modal_answer_pending());
}

}  // namespace

class TestLogSave : public QObject {
  Q_OBJECT

 private slots:
  void saved_lines_read_back_as_written() {
    auto program = start_program({{setting::kLogviewmode.key, true}});
    QVERIFY(program->logwindow());
    // More lines than one paragraph of the view holds, with Cyrillic text
    // and blanks, as the console writes them.
    QStringList written;
    for (int i = 0; i < 40; ++i) written << QString("Ошибка: строка %1  с пробелами").arg(i);
    written << "[01][03][10][10][00][02][C1][0E]";
    clear_log_view(*program);
    for (const QString& line : written) console_line(line.toStdString());
    show_pending_output();
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    answer_file_dialog(path);
    press_save(*program);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(QString::fromUtf8(bytes), written.join('\n') + '\n');
    QCOMPARE(text_of(*program, key::kStatusBar), "Журнал сохранён: " + path);
  }

  void cancelled_or_unwritable_leaves_no_file() {
    auto program = start_program({{setting::kLogviewmode.key, true}});
    console_line("one line");
    show_pending_output();
    QTemporaryDir dir;
    answer_file_dialog(QString());
    press_save(*program);
    QVERIFY(QDir(dir.path()).isEmpty());
    QCOMPARE(text_of(*program, key::kStatusBar), QString());

    // A directory that does not exist cannot take the file.
    const QString path = dir.filePath("missing/log.txt");
    ConsoleCapture console;
    answer_file_dialog(path);
    press_save(*program);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(text_of(*program, key::kStatusBar), QString("Журнал не сохранён"));
    const QString tip = element<QLabel>(program->mainwindow(), key::kStatusBar)->toolTip();
    QVERIFY2(tip.startsWith("Журнал не сохранён в ") && tip.contains("missing/log.txt: "),
             qPrintable(tip));
    const QStringList lines = console.consoleLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("Ошибка: the log could not be saved to ") &&
                 lines[0].contains("missing/log.txt"),
             qPrintable(lines[0]));
  }
};

QTEST_MAIN(TestLogSave)
#include "test_log_save.moc"

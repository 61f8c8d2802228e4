// The commissioning report from the window against the simulated meter: as
// found is the first read of the connection (or a parameter file), as left
// is read when the report is begun, the run samples through the program's
// queue and stops on Stop; the report is previewed and saved as a PDF in the
// window's language.

#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/report_handlers.h"
#include "app/main_window.h"
#include "program_driver.h"
#include "program_session.h"
#include "windows/modal.h"
#include "windows/report_window.h"

namespace key = element_key;

namespace {

const QStringList kWindowReportMeter = pins({{4112, 16712},
                                             {4113, 0},  // flow 12.5
                                             {4114, 16288},
                                             {4115, 0},  // velocity 1.25
                                             {28, 5700},
                                             {31, 10000},
                                             {3, 14},
                                             {26, 1}});

// Answers the report's dialog with these boxes.
void answer_report_dialog(const QString& technician, int seconds, const QString& asFound = {}) {
  set_next_modal_answer([=](QDialog& dialog) {
    dialog.findChild<QLineEdit*>(key::kReportTechnician)->setText(technician);
    dialog.findChild<QLineEdit*>(key::kReportSite)->setText("FT-101 <i>x</i>");
    dialog.findChild<QPlainTextEdit*>(key::kReportNotes)->setPlainText("pump 2 off");
    dialog.findChild<QSpinBox*>(key::kReportSeconds)->setValue(seconds);
    dialog.findChild<QLineEdit*>(key::kReportAsFoundFile)->setText(asFound);
    dialog.accept();
  });
}

bool wait_until_finished(Program& program) {
  return QTest::qWaitFor(
      [&] {
        program.dispatchPending();
        return program.reportSession() && program.reportSession()->finished;
      },
      30000);
}

QString preview_text(Program& program) {
  ReportWindow* window = program.reportSession()->window;
  return window ? window->findChild<QTextEdit*>(key::kReportPreview)->toPlainText() : QString();
}

void press_in_report(Program& program, const char* button) {
  auto* found = program.reportSession()->window->findChild<QPushButton*>(button);
  QVERIFY(found && found->isEnabled());
  QTest::mouseClick(found, Qt::LeftButton);
  program.dispatchPending();
}

}  // namespace

class TestReport : public QObject {
  Q_OBJECT

 private slots:
  // Kq read first (0.57), then written (2): the report shows both, the
  // change marked, the run's figures and the technician; Save writes the PDF.
  void first_read_as_found_and_the_pdf() {
    ProgramSession session(kWindowReportMeter);
    REQUIRE_READY(session);
    Program& program = session.program();
    session.press(key::kReadKqButton);
    session.type(key::kKqField, "2");
    session.press(key::kWriteKqButton);

    answer_report_dialog("Иванов И. И.", 2);
    choose_menu_entry(program, key::kReportEntry);
    QVERIFY(program.reportSession());
    QVERIFY(wait_until_finished(program));
    const QString preview = preview_text(program);
    for (const QString& shown :
         {QString("Иванов И. И."), QString("FT-101 <i>x</i>"), QString("изменён"),
          QString("прочитано из прибора"), QString("12.500000"), QString("1.2500")})
      QVERIFY2(preview.contains(shown), qPrintable(shown + "\n" + preview));
    QVERIFY2(preview.contains(QRegularExpression("Kq\\s+0\\.57\\s+2\\s+изменён")),
             qPrintable(preview));

    QTemporaryDir directory;
    const QString path = directory.filePath("report.pdf");
    set_next_modal_answer([path](QDialog& dialog) {
      auto* chooser = qobject_cast<QFileDialog*>(&dialog);
      QVERIFY(chooser->selectedFiles().value(0).contains("report-1234-"));
      chooser->selectFile(path);
      dialog.accept();
    });
    press_in_report(program, key::kReportSaveButton);
    QProcess text;
    text.start("pdftotext", {"-enc", "UTF-8", path, "-"});
    QVERIFY(text.waitForFinished(60000) && text.exitCode() == 0);
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(pdf.contains("Отчёт о вводе в эксплуатацию") && pdf.contains("Иванов И. И."),
             qPrintable(pdf));
  }

  // Stop ends the run with what it has, and the report says it was stopped.
  void stop_ends_the_run_early() {
    ProgramSession session(kWindowReportMeter);
    REQUIRE_READY(session);
    Program& program = session.program();
    answer_report_dialog("T", 600);
    choose_menu_entry(program, key::kReportEntry);
    QVERIFY(program.reportSession() && program.reportSession()->window);
    QVERIFY(QTest::qWaitFor(
        [&] {
          program.dispatchPending();
          return program.reportSession()->gathering->samplesTaken() >= 1;
        },
        30000));
    press_in_report(program, key::kReportStopButton);
    QVERIFY(program.reportSession()->finished);
    QVERIFY(!program.reportSession()->window->running());
    QVERIFY2(preview_text(program).contains("остановлено досрочно"),
             qPrintable(preview_text(program)));
  }

  void not_connected_opens_nothing() {
    ProgramSession session(kWindowReportMeter, ProgramSession::Line::NotConnected);
    REQUIRE_READY(session);
    Program& program = session.program();
    choose_menu_entry(program, key::kReportEntry);
    QVERIFY(!program.reportSession());
    QCOMPARE(text_of(program, key::kStatusBar), l_text("report not connected"));
  }
};

QTEST_MAIN(TestReport)
#include "test_report.moc"

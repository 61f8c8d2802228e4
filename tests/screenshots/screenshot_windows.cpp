// Takes pictures of the program's windows as the operator sees them: the
// main window alone, with the log view beside it while it talks to the
// simulated meter, and the Properties, Settings and About windows; the trend
// while it samples the simulated meter (with one gap); the search for a
// meter after it found the simulated one; the comparison of a parameter file
// with the meter; then the main window, the trend, the search and the
// comparison in English; the commissioning report's dialog, its window and
// the first page of its PDF. Also checks that the main window shows its
// Russian texts.
//
//   screenshot_windows <directory for the PNG files>
// Exit code 0 when every picture was saved and every text matched.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/log_view_handlers.h"
#include "app/handlers/report_handlers.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/settings_table.h"
#include "program_driver.h"
#include "settings_fixture.h"
#include "sim_meter_process.h"
#include "windows/find_meter_dialog.h"
#include "windows/log_view.h"
#include "windows/modal.h"
#include "windows/report_window.h"
#include "windows/trend_window.h"

namespace key = element_key;

namespace {

struct ExpectedText {
  const char* key;
  const char* text;
};

// The main window's texts by element key, as the Russian table gives them.
const ExpectedText kMainWindowTexts[] = {
    {key::kUpdateButton, "Обновить"},
    {key::kConnectButton, "Подключить"},
    {key::kVersionButton, "Прочитать"},
    {key::kReadFlowButton, "Прочитать"},
    {key::kReadVelocityButton, "Прочитать"},
    {key::kReadVolumeButton, "Прочитать"},
    {key::kReadKqButton, "Прочитать"},
    {key::kReadKfButton, "Прочитать"},
    {key::kReadDnButton, "Прочитать"},
    {key::kReadFieldTypeButton, "Прочитать"},
    {key::kWriteKqButton, "Записать"},
    {key::kWriteKfButton, "Записать"},
    {key::kWriteDnButton, "Записать"},
    {key::kWriteFieldTypeButton, "Записать"},
    {key::kReadAllButton, "Прочитать все"},
    {key::kExit, "Выход"},
    {key::kStatusBar2, "Отключено"},
    {key::kNameText, " "},
    {key::kVersionText, "0.0.0"},
    {key::kSerialText, "00000"},
};

// Waits until the window is on the screen and painted.
void settle(QWidget* window) {
  if (!QTest::qWaitForWindowExposed(window)) std::fprintf(stderr, "a window was not shown\n");
  QTest::qWait(200);  // let the X server show what was painted
}

class Shots {
 public:
  explicit Shots(const QString& directory) : directory_(directory) {}

  void save(const QPixmap& picture, const QString& name) {
    const QString path = QDir(directory_).filePath(name + ".png");
    if (picture.isNull() || !picture.save(path))
      fail("could not save " + path);
    else
      std::fprintf(stderr, "saved %s\n", qPrintable(path));
  }

  // The screen's pixels in the rectangle the windows cover, frames included.
  void saveScreen(std::initializer_list<const QWidget*> windows, const QString& name) {
    QRect area;
    for (const QWidget* window : windows) area |= window->frameGeometry();
    save(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                      area.height()),
         name);
  }

  // Photographs the modal window that `open` shows, then closes it.
  void saveModal(const std::function<void()>& open, const QString& name) {
    set_next_modal_answer([this, name](QDialog& modal) {
      settle(&modal);
      saveScreen({&modal}, name);
      modal.close();
    });
    open();
    if (next_modal_answer_pending()) fail("no modal window for " + name);
    clear_next_modal_answer();
  }

  // Opens the trend beside the main window, samples every half second with
  // one sample at an address nobody answers (a gap), and photographs it.
  void saveTrend(Program& program, const QString& name) {
    choose_menu_entry(program, key::kTrendEntry);
    TrendWindow* trend = program.trendwindow();
    if (!trend) return fail("no trend window for " + name);
    trend->start(0.5);
    auto samples = [&](std::size_t count) {
      return QTest::qWaitFor(
          [&] {
            program.dispatchPending();
            return trend->samples().size() >= count;
          },
          30000);
    };
    auto* address = program.mainwindow()->findChild<QSpinBox*>(key::kAddressBox);
    samples(6);
    address->setValue(12);
    samples(7);
    address->setValue(1);
    if (!samples(14)) fail("the trend took too few samples for " + name);
    trend->stop();
    settle(trend);
    saveScreen({trend}, name);
  }

  // The search for a meter on `port` at 19200 baud, addresses 1-3, once it
  // has ended, with the meter found chosen.
  void saveFindMeter(Program& program, const QString& port, const QString& name) {
    set_next_modal_answer([this, port, name](QDialog& modal) {
      auto& find = static_cast<FindMeterDialog&>(modal);
      element<QComboBox>(&modal, key::kFindPortBox)->setCurrentText(port);
      for (QCheckBox* rate : modal.findChildren<QCheckBox*>())
        rate->setChecked(rate->text() == "19200");
      element<QSpinBox>(&modal, key::kFindLastAddress)->setValue(3);
      find.start();
      if (!QTest::qWaitFor([&] { return !find.scanning(); }, 30000)) fail("the search hung");
      auto* list = element<QTreeWidget>(&modal, key::kFindList);
      if (list->topLevelItemCount() == 0) fail("the search found no meter for " + name);
      list->setCurrentItem(list->topLevelItem(0));
      settle(&modal);
      saveScreen({&modal}, name);
      modal.reject();
    });
    choose_menu_entry(program, key::kFindMeterEntry);
    if (next_modal_answer_pending()) fail("no search window for " + name);
  }

  // Saves the parameters to a file and compares the meter with it.
  void saveCompare(Program& program, const QString& name) {
    QTemporaryDir dir;
    const QString path = dir.filePath("parameters.json");
    set_next_modal_answer([path](QDialog& modal) {
      qobject_cast<QFileDialog*>(&modal)->selectFile(path);
      modal.accept();
    });
    choose_menu_entry(program, key::kSaveParametersEntry);
    set_next_modal_answer([this, path, name](QDialog& modal) {
      set_next_modal_answer([this, name](QDialog& table) {
        settle(&table);
        saveScreen({&table}, name);
        table.close();
      });
      qobject_cast<QFileDialog*>(&modal)->selectFile(path);
      modal.accept();
    });
    choose_menu_entry(program, key::kCompareParametersEntry);
    if (next_modal_answer_pending()) fail("no comparison window for " + name);
  }

  // The commissioning report: its dialog filled in, the window with the
  // finished report's preview after a two-second run, and the first page of
  // the PDF it saves (drawn by pdftoppm).
  void saveReport(Program& program, const QString& name) {
    set_next_modal_answer([this, name](QDialog& modal) {
      modal.findChild<QLineEdit*>(key::kReportTechnician)->setText("Иванов И. И.");
      modal.findChild<QLineEdit*>(key::kReportSite)->setText("Котельная 3, FT-101");
      modal.findChild<QPlainTextEdit*>(key::kReportNotes)
          ->setPlainText("Замена датчика, Kq уточнён по поверке");
      modal.findChild<QSpinBox*>(key::kReportSeconds)->setValue(2);
      settle(&modal);
      saveScreen({&modal}, name + "_dialog");
      modal.accept();
    });
    choose_menu_entry(program, key::kReportEntry);
    ReportSession* session = program.reportSession();
    if (!session || !session->window) return fail("no report window for " + name);
    const bool finished = QTest::qWaitFor(
        [&] {
          program.dispatchPending();
          return session->finished;
        },
        30000);
    if (!finished) return fail("the report's run did not end for " + name);
    settle(session->window);
    saveScreen({session->window}, name + "_window");
    const QString pdf = QDir(directory_).filePath(name + ".pdf");
    QFile::remove(pdf);
    set_next_modal_answer([pdf](QDialog& modal) {
      qobject_cast<QFileDialog*>(&modal)->selectFile(pdf);
      modal.accept();
    });
    program.queue().post(session->window, key::kReportSaveButton);
    program.dispatchPending();
    if (!QFile::exists(pdf)) return fail("the report was not saved for " + name);
    const QString page = QDir(directory_).filePath(name + "_page1");
    if (QProcess::execute(
            "pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf, page}) != 0)
      return fail("pdftoppm could not draw " + pdf);
    std::fprintf(stderr, "saved %s.png\n", qPrintable(page));
    session->window->close();
    program.dispatchPending();
  }

  void fail(const QString& why) {
    std::fprintf(stderr, "FAIL: %s\n", qPrintable(why));
    failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  QString directory_;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  Shots shots(argc > 1 ? argv[1] : ".");
  clear_settings_store();

  Program program;
  program.startUp();
  program.state().settings.mbtimeout = 1;  // the trend's gap waits one second
  QWidget* mainwindow = program.mainwindow();
  for (const ExpectedText& expected : kMainWindowTexts) {
    const QString shown = element_text(mainwindow, expected.key);
    if (shown != QString::fromUtf8(expected.text))
      shots.fail(QString("%1 shows '%2', not '%3'").arg(expected.key, shown, expected.text));
  }
  settle(mainwindow);
  shots.saveScreen({mainwindow}, "main_window");

  // The log view beside the main window while the tool talks to the
  // simulated meter: connect, identification, then Read All.
  SimMeterProcess meter({"--baud", "19200"});
  if (!meter.isRunning()) shots.fail("the simulated meter did not start: " + meter.errorString());
  program.state().settings.logviewmode = true;
  logview(program);
  choose_port(program, meter.portPath());
  press(program, key::kConnectButton);
  press(program, key::kVersionButton);
  press(program, key::kReadAllButton);
  show_pending_output();
  settle(program.logwindow());
  shots.saveScreen({mainwindow, program.logwindow()}, "main_window_with_log_view");

  shots.saveModal([&] { choose_menu_entry(program, key::kPropertiesEntry); }, "properties_dialog");
  shots.saveModal([&] { choose_menu_entry(program, key::kSettingsEntry); }, "settings_dialog");
  shots.saveModal([&] { choose_menu_entry(program, key::kAboutEntry); }, "about_box");

  shots.saveTrend(program, "trend");
  shots.saveCompare(program, "compare_parameters");
  shots.saveReport(program, "report");

  // The English window, as the next start after choosing English; the port
  // is free for it once the first window has disconnected.
  press(program, key::kConnectButton);
  shots.saveFindMeter(program, meter.portPath(), "find_meter");
  delete program.logwindow();
  store_settings({{setting::kLanguage.key, "en"}});
  Program english;
  english.startUp();
  english.state().settings.mbtimeout = 1;
  settle(english.mainwindow());
  shots.saveScreen({english.mainwindow()}, "main_window_en");
  shots.saveFindMeter(english, meter.portPath(), "find_meter_en");
  choose_port(english, meter.portPath());
  press(english, key::kConnectButton);
  press(english, key::kVersionButton);
  shots.saveTrend(english, "trend_en");
  shots.saveCompare(english, "compare_parameters_en");
  return shots.failed() ? 1 : 0;
}

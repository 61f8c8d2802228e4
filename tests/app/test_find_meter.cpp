// The search for a meter against the simulated meter answering at two
// addresses at 9600 baud: both are found with their identification, the one
// chosen fills the main window's boxes, Stop ends the scan after the probe
// under way, an address that answered late or wrongly is listed with what
// went wrong, and the search opens only while not connected.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/failure_report.h"
#include "app/main_window.h"
#include "program_driver.h"
#include "program_session.h"
#include "windows/find_meter_dialog.h"
#include "windows/modal.h"

namespace key = element_key;

namespace {

// Both addresses lie within the 1-20 that the tests search, and 3 comes well before 17, which
// leaves room to stop the scan between them.
const QStringList kTwoMeters = {"--slave", "3,17", "--baud", "9600"};

// Fills in the search as the operator would: the meter's port, two of the
// rates (all are ticked at first) and the addresses 1-20.
void set_up_search(QDialog& dialog, const QString& port) {
  // The callers cast the dialog to FindMeterDialog without a check, so a different window has to
  // be noticed here.
  QCOMPARE(dialog.objectName(), QString(window_name::kFindMeter));
  element<QComboBox>(&dialog, key::kFindPortBox)->setCurrentText(port);
  const QList<QCheckBox*> rates = dialog.findChildren<QCheckBox*>();
  // Every check box in the dialog is taken for a baud rate. A check box added for another purpose
  // would break this count.
  QCOMPARE(rates.size(), 5);
  for (QCheckBox* rate : rates) {
    QVERIFY(rate->isChecked());
    // One rate at which the meter answers and one at which it does not. This keeps a search to at
    // most 2 x 20 = 40 probes, where the defaults would allow 5 x 247 = 1235.
    rate->setChecked(rate->text() == "9600" || rate->text() == "19200");
  }
  QCOMPARE(element<QSpinBox>(&dialog, key::kFindFirstAddress)->value(), 1);
  QCOMPARE(element<QSpinBox>(&dialog, key::kFindLastAddress)->value(), 247);
  element<QSpinBox>(&dialog, key::kFindLastAddress)->setValue(20);
}

// Finds the button by its object name. A mouse click on a disabled button does nothing, so the
// enabled check turns a silent miss into a failure at this point.
void click(QDialog& dialog, const char* button) {
  auto* found = dialog.findChild<QPushButton*>(button);
  QVERIFY(found);
  QVERIFY(found->isEnabled());
  QTest::mouseClick(found, Qt::LeftButton);
}

}  // namespace

// Each test hands its steps to set_next_modal_answer() before it chooses the menu entry, because
// the dialog is modal and the steps have to run while it is open. Afterwards
// next_modal_answer_pending() must be false; otherwise the dialog never opened and none of the
// checks inside ran.
class TestFindMeter : public QObject {
  Q_OBJECT

 private slots:
  void finds_both_meters_and_fills_the_boxes() {
    ProgramSession session(kTwoMeters, ProgramSession::Line::NotConnected);
    REQUIRE_READY(session);
    const QString port = session.meter().portPath();
    // Lives outside the dialog so that the rows can still be checked once it has closed. The
    // lambda may hold references to locals because it runs within choose_menu_entry().
    QStringList rows;
    set_next_modal_answer([&](QDialog& dialog) {
      set_up_search(dialog, port);
      auto& find = static_cast<FindMeterDialog&>(dialog);
      click(dialog, key::kFindStartButton);
      // The click returns while the scan is still going on; the probes run as the wait below
      // handles events.
      QVERIFY(find.scanning());
      QVERIFY(QTest::qWaitFor([&] { return !find.scanning(); }, 60000));
      auto* list = element<QTreeWidget>(&dialog, key::kFindList);
      for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        // Columns 0 to 4 hold the address, the baud rate and the rest of the row. The note in
        // column 5 is left to the later tests.
        for (int c = 0; c < 5; ++c) cells << list->topLevelItem(i)->text(c);
        rows << cells.join(' ');
      }
      QCOMPARE(element<QLabel>(&dialog, key::kFindProgressText)->text(),
               QString("Поиск завершён; найдено приборов: 2"));
      // Nothing chosen yet: Ok takes nothing.
      QVERIFY(!dialog.findChild<QPushButton*>(key::kOkButton)->isEnabled());
      // The second row is the meter at 17. Choosing it and not the first shows that the boxes
      // follow the selection.
      list->setCurrentItem(list->topLevelItem(1));
      click(dialog, key::kOkButton);
    });
    choose_menu_entry(session.program(), key::kFindMeterEntry);
    QVERIFY(!next_modal_answer_pending());
    QCOMPARE(rows.size(), 2);
    // Only the start of each row is fixed, address and rate; the identification after it is not
    // compared. The rows come in order of address.
    QVERIFY2(rows[0].startsWith("3 9600 ") && rows[1].startsWith("17 9600 "),
             qPrintable(rows.join(" | ")));
    QCOMPARE(session.text(key::kPortBox), port);
    QCOMPARE(session.text(key::kBaudBox), QString("9600"));
    QCOMPARE(element<QSpinBox>(session.program().mainwindow(), key::kAddressBox)->value(), 17);

    // The boxes are right: the connection reaches the meter at 17.
    session.press(key::kConnectButton);
    // The address and the rate were never typed into the main window, so this connection and the
    // version read work only if the search filled the boxes properly.
    QVERIFY(session.state().connectstatus());
    session.press(key::kVersionButton);
    QVERIFY(!session.text(key::kVersionText).isEmpty());
  }

  void stop_ends_the_scan_after_the_probe_under_way() {
    ProgramSession session(kTwoMeters, ProgramSession::Line::NotConnected);
    REQUIRE_READY(session);
    const QString port = session.meter().portPath();
    // Kept to show at the end that leaving with Cancel does not touch the address box, even though
    // a meter was found.
    const int addressBefore =
        element<QSpinBox>(session.program().mainwindow(), key::kAddressBox)->value();
    set_next_modal_answer([&](QDialog& dialog) {
      set_up_search(dialog, port);
      auto& find = static_cast<FindMeterDialog&>(dialog);
      click(dialog, key::kFindStartButton);
      // Waits for the first row and not for the end of the scan, so Stop is pressed with most of
      // the addresses still to come.
      QVERIFY(QTest::qWaitFor([&] { return !find.rows().empty(); }, 60000));
      const QString bar = element<QProgressBar>(&dialog, key::kFindProgress)->format();
      // The progress bar still names address 3 when its row appears, so the next probe has not
      // begun.
      QVERIFY2(bar.startsWith("Опрос адреса 3 на "), qPrintable(bar));
      click(dialog, key::kFindStopButton);
      QVERIFY(!find.scanning());
      // The count at the moment of stopping, compared again below after events have run for a
      // while.
      const std::size_t probed = find.probed();
      QCOMPARE(find.rows().size(), std::size_t(1));
      QCOMPARE(find.rows().front().slave, 3);
      QCOMPARE(element<QLabel>(&dialog, key::kFindProgressText)->text(),
               QString("Поиск остановлен; найдено приборов: 1"));
      // No probe after Stop: the meter at 17 is never asked.
      QTest::qWait(300);
      // A probe started by a leftover timer during the 300 ms would have raised this count.
      QCOMPARE(find.probed(), probed);
      // The meter's own list of requests is a second witness, independent of what the dialog
      // counts.
      QVERIFY(!session.meter().requests().join('\n').contains("slave=17"));
      // The port is free again: a new search can open it.
      QVERIFY(dialog.findChild<QPushButton*>(key::kFindStartButton)->isEnabled());
      click(dialog, key::kCancelButton);
    });
    choose_menu_entry(session.program(), key::kFindMeterEntry);
    QVERIFY(!next_modal_answer_pending());
    // The address found, 3, must not have been carried over.
    QCOMPARE(element<QSpinBox>(session.program().mainwindow(), key::kAddressBox)->value(),
             addressBefore);
  }

  // Address 120 can be searched for, but the main window's address box does not take it. The meter
  // is therefore listed and cannot be chosen.
  void meter_above_the_address_box_is_listed_with_a_note() {
    ProgramSession session({"--slave", "120", "--baud", "9600"},
                           ProgramSession::Line::NotConnected);
    REQUIRE_READY(session);
    const QString port = session.meter().portPath();
    set_next_modal_answer([&](QDialog& dialog) {
      set_up_search(dialog, port);
      // Narrows the search to three addresses at two rates, with the meter in the middle. For a
      // moment the first address is above the last one set earlier, 20; that is allowed, as the
      // order is judged only at Start.
      element<QSpinBox>(&dialog, key::kFindFirstAddress)->setValue(119);
      element<QSpinBox>(&dialog, key::kFindLastAddress)->setValue(121);
      auto& find = static_cast<FindMeterDialog&>(dialog);
      click(dialog, key::kFindStartButton);
      QVERIFY(QTest::qWaitFor([&] { return !find.scanning(); }, 60000));
      auto* list = element<QTreeWidget>(&dialog, key::kFindList);
      QCOMPARE(list->topLevelItemCount(), 1);
      QCOMPARE(list->topLevelItem(0)->text(0), QString("120"));
      // The note gives the operator the command line program, with the address filled in, as the
      // other way to reach this meter.
      QVERIFY2(list->topLevelItem(0)->text(5).contains("flowtool-cli --slave 120"),
               qPrintable(list->topLevelItem(0)->text(5)));
      // With no row selected Ok is disabled anyway, so the row has to be selected for the next
      // check to mean something.
      list->setCurrentItem(list->topLevelItem(0));
      QVERIFY(!dialog.findChild<QPushButton*>(key::kOkButton)->isEnabled());
      dialog.reject();
    });
    choose_menu_entry(session.program(), key::kFindMeterEntry);
    QVERIFY(!next_modal_answer_pending());
  }

  // What the list shows of an address that answered late or wrongly: the
  // command line's account of it, in the window's words.
  void answers_are_listed_with_their_address_data() {
    QTest::addColumn<QStringList>("meterArguments");
    // A regular expression, because the measured delay changes from run to run. Fixed texts are
    // escaped so that their brackets and full stops count as plain characters.
    QTest::addColumn<QString>("note");  // of the row of address 3 at 9600 baud
    QTest::addColumn<bool>("choosable");
    QTest::addColumn<int>("meters");

    // The answer from 3 comes after the 50 ms that the test sets as timeout and is still accepted:
    // the meter counts as found, can be chosen and carries advice to raise the timeout. The one at
    // 4 is in time, which makes two.
    QTest::newRow("slow meter") << QStringList{"--slave", "3,4", "--late", "80@3:51"}
                                << "ответил через \\d+ мс, позже тайм-аута опроса \\(50 мс\\); "
                                   "увеличьте тайм-аут опроса"
                                << true << 2;
    // Something answered at 3, so the row is listed, but it does not count as a meter found. The
    // expected note is built by request_failure() itself, so the list and that function cannot
    // drift apart in wording.
    QTest::newRow("exception")
        << QStringList{"--slave", "3", "--exception", "4@51"}
        << QRegularExpression::escape(
               request_failure(Failure{"", 4, FailureKind::Exception}, 3, 9600).text)
        << false << 0;
    QTest::newRow("bad CRC") << QStringList{"--slave", "3", "--bad-crc@51"}
                             << QRegularExpression::escape(
                                    request_failure(Failure{"", 0, FailureKind::Crc}, 3, 9600).text)
                             << false << 0;
  }

  void answers_are_listed_with_their_address() {
    QFETCH(QStringList, meterArguments);
    QFETCH(QString, note);
    QFETCH(bool, choosable);
    QFETCH(int, meters);
    ProgramSession session(meterArguments + QStringList{"--baud", "9600"},
                           ProgramSession::Line::NotConnected);
    REQUIRE_READY(session);
    const QString port = session.meter().portPath();
    set_next_modal_answer([&](QDialog& dialog) {
      set_up_search(dialog, port);
      // Addresses 2 to 5 put silent neighbours on both sides of the answering ones, to show that
      // silence adds no row.
      element<QSpinBox>(&dialog, key::kFindFirstAddress)->setValue(2);
      element<QSpinBox>(&dialog, key::kFindLastAddress)->setValue(5);
      // Has to stay below the slow meter's delay and equal to the 50 written in the expected note.
      element<QSpinBox>(&dialog, key::kFindTimeoutBox)->setValue(50);
      auto& find = static_cast<FindMeterDialog&>(dialog);
      click(dialog, key::kFindStartButton);
      QVERIFY(QTest::qWaitFor([&] { return !find.scanning(); }, 60000));
      QCOMPARE(element<QLabel>(&dialog, key::kFindProgressText)->text(),
               QString("Поиск завершён; найдено приборов: %1").arg(meters));
      auto* list = element<QTreeWidget>(&dialog, key::kFindList);
      QTreeWidgetItem* three = list->topLevelItem(0);
      // topLevelItem() gives null for an empty list, so this stops the test before the row is
      // used.
      QVERIFY(three);
      QCOMPARE(three->text(0) + " " + three->text(1), QString("3 9600"));
      // The pattern is anchored at both ends: the note must match as a whole, and extra words
      // around it would fail.
      QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(note))
                   .match(three->text(5))
                   .hasMatch(),
               qPrintable(three->text(5)));
      // Nothing is listed for the other addresses but the meter at 4.
      for (int i = 1; i < list->topLevelItemCount(); ++i) {
        // Reached only in the slow row, where 4 answers as well. Its empty note shows that the
        // remark about lateness belongs to 3 alone.
        QCOMPARE(list->topLevelItem(i)->text(0), QString("4"));
        QVERIFY(list->topLevelItem(i)->text(5).isEmpty());
      }
      list->setCurrentItem(three);
      // The selection is the same in all rows, so Ok depends only on whether the answer identified
      // a usable meter.
      QCOMPARE(dialog.findChild<QPushButton*>(key::kOkButton)->isEnabled(), choosable);
      dialog.reject();
    });
    choose_menu_entry(session.program(), key::kFindMeterEntry);
    QVERIFY(!next_modal_answer_pending());
  }

  // No answer is prepared for the first menu choice, since no dialog should open while the line is
  // connected; the status bar tells the operator to disconnect instead.
  void bad_settings_are_said_and_connected_refuses() {
    ProgramSession session;
    REQUIRE_READY(session);
    // Connected: the search does not open.
    choose_menu_entry(session.program(), key::kFindMeterEntry);
    QCOMPARE(session.text(key::kStatusBar), QString("Для поиска прибора отключитесь"));
    // The same button disconnects when the line is up. From here on the search may open.
    session.press(key::kConnectButton);
    QVERIFY(!session.state().connectstatus());

    set_next_modal_answer([&](QDialog& dialog) {
      auto& find = static_cast<FindMeterDialog&>(dialog);
      auto* text = element<QLabel>(&dialog, key::kFindProgressText);
      // The default rates and addresses are valid, so the port is the only thing wrong. The text
      // ends with a reason that is not compared.
      element<QComboBox>(&dialog, key::kFindPortBox)->setCurrentText("/nonexistent/tty");
      click(dialog, key::kFindStartButton);
      QVERIFY(!find.scanning());
      QVERIFY2(text->text().startsWith("Порт /nonexistent/tty не открыт: "),
               qPrintable(text->text()));
      // The port is put right first, so that the refusal can now come from the addresses: 30 is
      // greater than 20.
      element<QComboBox>(&dialog, key::kFindPortBox)->setCurrentText(session.meter().portPath());
      element<QSpinBox>(&dialog, key::kFindFirstAddress)->setValue(30);
      element<QSpinBox>(&dialog, key::kFindLastAddress)->setValue(20);
      click(dialog, key::kFindStartButton);
      QVERIFY(!find.scanning());
      QCOMPARE(text->text(), QString("Первый адрес больше последнего"));
      // The addresses are still 30 and 20, yet the message is now about the rates: the rates are
      // checked before the order of the addresses. Each refused Start leaves the dialog open for
      // another try.
      for (QCheckBox* rate : dialog.findChildren<QCheckBox*>()) rate->setChecked(false);
      click(dialog, key::kFindStartButton);
      QCOMPARE(text->text(), QString("Отметьте хотя бы одну скорость"));
      dialog.reject();
    });
    choose_menu_entry(session.program(), key::kFindMeterEntry);
    QVERIFY(!next_modal_answer_pending());
  }
};

// Starts a full QApplication, which the widgets and simulated mouse clicks need.
QTEST_MAIN(TestFindMeter)
#include "test_find_meter.moc"

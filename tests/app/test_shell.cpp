// The application shell on the real main window: first start, the four exit
// paths, the event loop's order of tests, and the window's elements.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/connection.h"
#include "app/main_window.h"
#include "app/program_constants.h"
#include "app/settings_table.h"
#include "console_capture.h"
#include "error_output_capture.h"
#include "program_driver.h"
#include "settings_fixture.h"
#include "windows/modal.h"

namespace key = element_key;

namespace {

// Runs the whole program inside the test process, works its main window as an operator would and
// checks the window, the console lines and the stored settings. Menu choices and posted names
// become events in the program's queue; a test works them off with dispatchPending(), or takes
// them one at a time to look at the state between passes. startUp() comes before any use of the
// window, and the captures are created after it, so start-up output is not counted. Settings
// stored at exit reach the next Program, so the store is emptied before each test.
QAction* menu_action(MainWindow* window, const QString& text) {
  for (QAction* action : window->menuBar()->findChildren<QAction*>())
    if (action->text() == text) return action;
  return nullptr;
}

// Runs one pass of the loop.
void one_pass(Program& program) {
  auto event = program.queue().take();
  // A failed QVERIFY leaves only this helper: the dispatch is skipped, and the calling test goes
  // on already marked as failed.
  QVERIFY(event.has_value());
  program.dispatch(std::move(*event));
}

// Chooses an entry of the context menu the way the operator does.
void choose_context_entry(Program& program, const QString& entry) {
  QWidget* area = program.mainwindow()->centralWidget();
  // The timer is armed before the signal is emitted so that it can fire while the open menu holds
  // the call in its own loop. The entry is captured by value, as the lambda runs later.
  QTimer::singleShot(0, [entry] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions())
      if (action->text() == entry) action->trigger();
    // trigger() does not close a menu, so it is closed here, also when no entry had the wanted
    // text.
    menu->close();
  });
  // Emitting the signal directly stands for the right click; no mouse event has to be made up.
  emit area->customContextMenuRequested(QPoint(10, 10));
}

}  // namespace

class TestShell : public QObject {
  Q_OBJECT
 private slots:
  // Tests that end the program store its boxes; without this, first_start_shows_the_defaults could
  // read their values.
  void init() { clear_settings_store(); }

  void first_start_shows_the_defaults() {
    Program program;
    program.startUp();
    MainWindow* w = program.mainwindow();
    QCOMPARE(w->windowTitle(), QString("Korvant KLS Ondrix"));
    QCOMPARE(text_of(program, key::kPortBox), QString());
    QCOMPARE(text_of(program, key::kBaudBox), QString("19200"));
    QCOMPARE(element<QSpinBox>(w, key::kAddressBox)->value(), 1);
    QCOMPARE(program.state().settings.mbtimeout, 5);
    QVERIFY(!program.logwindow());
    QCOMPARE(text_of(program, key::kStatusBar), QString());
    QCOMPARE(text_of(program, key::kStatusBar2), QString("Отключено"));
    QCOMPARE(text_of(program, key::kNameText), QString(" "));
    QCOMPARE(text_of(program, key::kVersionText), QString("0.0.0"));
    QCOMPARE(text_of(program, key::kSerialText), QString("00000"));
    QCOMPARE(text_of(program, key::kConnectButton), QString("Подключить"));
    QCOMPARE(text_of(program, key::kUpdateButton), QString("Обновить"));
    QCOMPARE(text_of(program, key::kReadAllButton), QString("Прочитать все"));
    QCOMPARE(text_of(program, key::kExit), QString("Выход"));
    for (const char* button : {key::kVersionButton, key::kReadFlowButton, key::kReadVelocityButton,
                               key::kReadVolumeButton, key::kReadKqButton, key::kReadKfButton,
                               key::kReadDnButton, key::kReadFieldTypeButton})
      QCOMPARE(text_of(program, button), QString("Прочитать"));
    for (const char* button : {key::kWriteKqButton, key::kWriteKfButton, key::kWriteDnButton,
                               key::kWriteFieldTypeButton})
      QCOMPARE(text_of(program, button), QString("Записать"));
    // An index of -1 means that nothing is chosen, which is why the box delivers an empty text
    // further down.
    QCOMPARE(element<QComboBox>(w, key::kDnBox)->currentIndex(), -1);
    QCOMPARE(element<QComboBox>(w, key::kFieldTypeBox)->currentIndex(), -1);
    // element_values() is what an event carries to its handler, so this checks the delivered
    // values as well as the visible ones.
    const auto values = element_values(w);
    QCOMPARE(values.value(key::kDnBox).toString(), QString());
    QCOMPARE(values.value(key::kAddressBox).toInt(), 1);
  }

  void window_elements() {
    Program program;
    program.startUp();
    MainWindow* w = program.mainwindow();
    auto* address = element<QSpinBox>(w, key::kAddressBox);
    QCOMPARE(address->minimum(), 1);
    QCOMPARE(address->maximum(), 99);
    for (const char* field : {key::kFlowField, key::kVelocityField, key::kVolumeField})
      QVERIFY(element<QLineEdit>(w, field)->isReadOnly());
    QVERIFY(!element<QLineEdit>(w, key::kKqField)->isReadOnly());
    // A port can only be picked from the list, while a baud rate may also be typed.
    QVERIFY(!element<QComboBox>(w, key::kPortBox)->isEditable());
    QVERIFY(element<QComboBox>(w, key::kBaudBox)->isEditable());

    // Typed text is the value of an editable box but never one of its choices.
    auto* dn = element<QComboBox>(w, key::kDnBox);
    QCOMPARE(dn->count(), 31);
    dn->lineEdit()->setText("101");
    // An editable QComboBox by default adds the typed text to its list on Return. The count of 31
    // before and after shows that this one does not.
    QTest::keyClick(dn->lineEdit(), Qt::Key_Return);
    QCOMPARE(dn->count(), 31);
    QCOMPARE(element_values(w).value(key::kDnBox).toString(), QString("101"));
    QCOMPARE(element<QComboBox>(w, key::kFieldTypeBox)->count(), 3);
    QCOMPARE(element<QComboBox>(w, key::kBaudBox)->count(), 5);

    // Menus: three titles, no tear-off; the second menu's title and entry match.
    QStringList titles;
    // actions() of the bar gives the top-level titles only; the entries inside the menus are not
    // among them.
    for (QAction* action : w->menuBar()->actions()) titles << action->text();
    QCOMPARE(titles, QStringList({"Файл", "Настройки", "Помощь"}));
    for (QMenu* menu : w->menuBar()->findChildren<QMenu*>()) QVERIFY(!menu->isTearOffEnabled());
    QVERIFY(menu_action(w, "Параметры"));
    QVERIFY(menu_action(w, "О программе..."));

    // Widening the window widens status bar 1 only.
    w->resize(w->width(), w->height());
    // Lets pending layout work finish, so the widths taken below are settled ones.
    QApplication::processEvents();
    auto* bar1 = element<QLabel>(w, key::kStatusBar);
    auto* bar2 = element<QLabel>(w, key::kStatusBar2);
    const int bar1Width = bar1->width();
    const int bar2Width = bar2->width();
    const int kqWidth = element<QLineEdit>(w, key::kKqField)->width();
    w->resize(w->width() + 200, w->height());
    QApplication::processEvents();
    // The whole 200 pixels must go to bar 1: a bar 300 wide becomes 500, while bar 2 and the Kq
    // field keep their widths.
    QCOMPARE(bar1->width(), bar1Width + 200);
    QCOMPARE(bar2->width(), bar2Width);
    QCOMPARE(element<QLineEdit>(w, key::kKqField)->width(), kqWidth);
    QCOMPARE(bar1->frameShadow(), QFrame::Sunken);
    QCOMPARE(bar2->frameShadow(), QFrame::Sunken);
  }

  void value_row_buttons_stand_in_one_column() {
    Program program;
    program.startUp();
    MainWindow* w = program.mainwindow();
    // The window is shown and its events are processed first, because positions are final only
    // after the layout has run.
    w->show();
    QApplication::processEvents();
    // x() alone is relative to a button's own parent; mapping to the window makes buttons from
    // different containers comparable.
    const auto left = [w](const char* button) {
      return element<QPushButton>(w, button)->mapTo(w, QPoint(0, 0)).x();
    };
    const int readColumn = left(key::kReadFlowButton);
    for (const char* read : {key::kReadVelocityButton, key::kReadVolumeButton, key::kReadKqButton,
                             key::kReadKfButton, key::kReadDnButton, key::kReadFieldTypeButton})
      QVERIFY2(left(read) == readColumn, read);
    const int writeColumn = left(key::kWriteKqButton);
    for (const char* write : {key::kWriteKfButton, key::kWriteDnButton, key::kWriteFieldTypeButton})
      QVERIFY2(left(write) == writeColumn, write);
    // The sizes in characters stay: nothing before the buttons is cut.
    for (const char* field : {key::kFlowField, key::kKqField, key::kDnBox, key::kFieldTypeBox}) {
      auto* widget = element<QWidget>(w, field);
      // Two conditions per field: it is at least as wide as its minimum hint, and its right edge,
      // mapped to the window, ends before the column of read buttons.
      QVERIFY2(widget->width() >= widget->minimumSizeHint().width(), field);
      QVERIFY2(widget->mapTo(w, QPoint(widget->width(), 0)).x() < readColumn, field);
    }
  }

  void status_bars_show_their_whole_text_in_the_tooltip() {
    Program program;
    program.startUp();
    MainWindow* w = program.mainwindow();
    QCOMPARE(element<QLabel>(w, key::kStatusBar2)->toolTip(), QString("Отключено"));
    const QString longPort = "/tmp/a-pseudo-terminal-link-of-the-simulated-meter Подключено";
    // The tooltip has to follow every change of the text, not just the text set at start-up; a bar
    // too narrow for a long port name still shows all of it there.
    set_element_text(w, key::kStatusBar2, longPort);
    QCOMPARE(element<QLabel>(w, key::kStatusBar2)->toolTip(), longPort);
    set_element_text(w, key::kStatusBar, "Modbus connected");
    QCOMPARE(element<QLabel>(w, key::kStatusBar)->toolTip(), QString("Modbus connected"));
  }

  // The scan started before the window is the one its port box gets; later
  // updates scan again.
  void early_port_scan_gives_the_same_list_once() {
    // The reference list comes from a plain scan with none started beforehand. The comparisons
    // hold as long as the machine's ports do not change during the test.
    const QStringList scanned = update_port();
    start_port_scan();
    // The first call may take the result of the started scan, the second has none waiting; both
    // must give the reference list.
    QCOMPARE(update_port(), scanned);
    QCOMPARE(update_port(), scanned);
    // Started again before the window exists, so that startUp() meets a scan already under way.
    start_port_scan();
    Program program;
    program.startUp();
    QCOMPARE(program.state().comlist, scanned);
  }

  // The port box's open list fits its longest name, also one that came with
  // a later update of the list.
  void port_list_opens_as_wide_as_its_longest_name() {
    Program program;
    program.startUp();
    auto* box = element<QComboBox>(program.mainwindow(), key::kPortBox);
    const QString name =
        "/dev/serial/by-id/usb-A-very-long-adapter-name-that-the-box-cannot-show-if00";
    // Added straight to the box after start-up, as a later update would, so a width worked out
    // once at creation would be too small.
    box->addItem(name);
    box->showPopup();
    // Measured with the list's own font; the view must be wider than the bare text, not just equal
    // to it.
    QVERIFY(box->view()->width() > box->view()->fontMetrics().horizontalAdvance(name));
    // A popup left open would still be the active popup for whatever runs next.
    box->hidePopup();
  }

  // The program carries the icon's pixels, read from the PNG at build time:
  // they are the PNG's, every one, transparency included.
  void icon_holds_the_png_pixels() {
    QImage png;
    QVERIFY(png.load(FLOWTOOL_ICON_PNG, "PNG"));
    // The PNG is exactly the size asked of the icon below, so no scaling can alter the pixels.
    QCOMPARE(png.size(), QSize(64, 64));
    QVERIFY(png.hasAlphaChannel());
    // A pixmap holds premultiplied pixels: compare in that form.
    const auto form = QImage::Format_ARGB32_Premultiplied;
    // QImage equality also compares the format, so both sides are converted to the same one.
    const QImage shown = program_icon().pixmap(QSize(64, 64)).toImage().convertToFormat(form);
    QCOMPARE(shown, png.convertToFormat(form));
  }

  void stored_port_outside_the_scan_is_still_the_value() {
    // The port box is not editable and a scan does not find this name, so start-up itself has to
    // bring the stored text into the box. A port that is absent for one start is thus not lost.
    raw_store()->setValue(setting::kComport.key, "/tmp/no-such-port-in-the-scan");
    Program program;
    program.startUp();
    QCOMPARE(element_values(program.mainwindow()).value(key::kPortBox).toString(),
             QString("/tmp/no-such-port-in-the-scan"));
  }

  void exit_paths_store_the_boxes_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("Exit button") << "button";
    QTest::newRow("menu exit entry") << "menu";
    QTest::newRow("context menu Exit") << "context";
    QTest::newRow("close control") << "close";
  }

  // Each row changes the port, baud rate, address and timeout from their defaults, leaves by one
  // path and checks all four in a second Program.
  void exit_paths_store_the_boxes() {
    QFETCH(QString, path);
    // The port is seeded through the store because its box takes no typed text.
    raw_store()->setValue(setting::kComport.key, "/dev/ttyS-test");
    {
      // The inner block destroys the first Program before the second one reads the store.
      Program program;
      program.startUp();
      program.state().settings.mbtimeout = 8;  // as a confirmed Settings dialog leaves it
      type_into(program, key::kBaudBox, "57600");
      element<QSpinBox>(program.mainwindow(), key::kAddressBox)->setValue(42);
      ConsoleCapture console;
      if (path == "button") {
        // press() needs no dispatch after it here; the other three paths leave events in the queue
        // that dispatchPending() works off.
        press(program, key::kExit);
      } else if (path == "menu") {
        menu_action(program.mainwindow(), "Выход")->trigger();
        program.dispatchPending();
      } else if (path == "context") {
        choose_context_entry(program, key::kExit);
        program.dispatchPending();
      } else {
        program.mainwindow()->close();
        program.dispatchPending();
      }
      QVERIFY(program.finished());
      QVERIFY(!program.mainwindow()->isVisible());
      // An exit that stores everything prints nothing, so any line here means that a save failed.
      QCOMPARE(console.lines(), QStringList());
    }
    Program next;
    next.startUp();
    QCOMPARE(text_of(next, key::kPortBox), QString("/dev/ttyS-test"));
    QCOMPARE(text_of(next, key::kBaudBox), QString("57600"));
    QCOMPARE(element<QSpinBox>(next.mainwindow(), key::kAddressBox)->value(), 42);
    QCOMPARE(next.state().settings.mbtimeout, 8);
  }

  void menu_exit_takes_effect_on_the_next_pass() {
    Program program;
    program.startUp();
    menu_action(program.mainwindow(), "Выход")->trigger();
    one_pass(program);  // only posts Exit
    QVERIFY(!program.finished());
    QVERIFY(program.mainwindow()->isVisible());
    // What the boxes show at the next pass is what is stored.
    element<QSpinBox>(program.mainwindow(), key::kAddressBox)->setValue(77);
    // This pass handles the Exit event with the values the window shows now, so 77 is stored, not
    // the 1 shown when the entry was chosen.
    one_pass(program);
    QVERIFY(program.finished());
    QCOMPARE(raw_store()->value(setting::kMbaddress.key).toInt(), 77);
  }

  void exit_entry_test_comes_before_dispatch() {
    // A name holding both _exit_ and a dialog's key only posts Exit.
    Program program;
    program.startUp();
    // The exit test looks for a part of the name. The first pass therefore posts Exit instead of
    // opening the Properties dialog, and the second pass ends the program.
    program.queue().post(program.mainwindow(), "x::_exit__key_properties_");
    one_pass(program);
    QVERIFY(!program.finished());
    QVERIFY(!QApplication::activeModalWidget());
    one_pass(program);
    QVERIFY(program.finished());
  }

  // Where a name holds two keys, they stand in the reverse of the chain's order, so the row fails
  // if the position in the text decides. An empty second column means that no dialog may open.
  void dispatch_goes_to_the_first_match_in_the_chain_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("opened");
    QTest::newRow("about before properties")
        << "_key_properties__key_about_" << window_name::kAboutBox;
    QTest::newRow("properties before settings")
        << "_key_settings__key_properties_" << window_name::kProperties;
    QTest::newRow("settings entry") << "Настройки::_key_settings_" << window_name::kSettings;
    // The name contains the texts of both the update and the connect event, yet equals neither, so
    // nothing may run.
    QTest::newRow("whole-name events do not match by part") << "xupdate-CONNECT-"
                                                            << "";
  }

  void dispatch_goes_to_the_first_match_in_the_chain() {
    QFETCH(QString, name);
    QFETCH(QString, opened);
    Program program;
    program.startUp();
    QString seen;
    // Set before the dispatch, because the dialog runs its own loop inside the handler. The answer
    // notes which dialog came up and rejects it, which lets the handler return.
    set_next_modal_answer([&seen](QDialog& dialog) {
      seen = dialog.objectName();
      dialog.reject();
    });
    ConsoleCapture console;
    program.queue().post(program.mainwindow(), name);
    program.dispatchPending();
    QCOMPARE(seen, opened);
    // The answer is used up by a dialog; with none opened it must still be waiting.
    QCOMPARE(next_modal_answer_pending(), opened.isEmpty());
    // An unused answer would otherwise meet the first dialog of a later test.
    clear_next_modal_answer();
    if (opened.isEmpty()) QCOMPARE(console.lines(), QStringList());
  }

  void unknown_and_context_events_change_nothing() {
    Program program;
    program.startUp();
    ConsoleCapture console;
    // Console lines and error output are captured apart, since these events may show up in the
    // second but not in the first.
    ErrorOutputCapture errors;
    // The three choices and the posted name are worked off together below, so the warnings come in
    // the order of posting.
    choose_context_entry(program, "Paste");
    choose_context_entry(program, "About...");
    choose_context_entry(program, key::kClear);
    program.queue().post(program.mainwindow(), "no such event");
    program.dispatchPending();
    QVERIFY(!program.finished());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(console.lines(), QStringList());
    QVERIFY(raw_store()->allKeys().isEmpty());
    // Events that no handler takes are told to the developer, not the
    // operator; "Clear" has its handler, which empties nothing here.
    QCOMPARE(errors.lines(),
             QStringList({"flowtool: warning: no handler takes the event 'Paste'",
                          "flowtool: warning: no handler takes the event 'About...'",
                          "flowtool: warning: no handler takes the event 'no such event'"}));
  }

  void lookups_of_keys_that_no_element_has_warn() {
    Program program;
    program.startUp();
    MainWindow* w = program.mainwindow();
    ConsoleCapture console;
    ErrorOutputCapture errors;

    set_element_text(w, "-NO-SUCH-KEY-", "text");
    const QString read = element_text(w, "-NO-SUCH-KEY-");
    // The key exists but belongs to a combo box, so the typed lookup gives null and its warning
    // names the type asked for.
    QVERIFY(!element<QSpinBox>(w, key::kPortBox));  // an element, of another type
    // Built by hand with the window's current values, to ask an event for a key it does not carry;
    // the answer is an invalid QVariant and a warning.
    Event event{w, key::kConnectButton, false, element_values(w)};
    const QVariant delivered = event.value("-NO-SUCH-KEY-");

    QCOMPARE(read, QString());
    QVERIFY(!delivered.isValid());
    QCOMPARE(
        errors.lines(),
        QStringList({
            "flowtool: warning: window 'mainwindow' has no element with the key '-NO-SUCH-KEY-'",
            "flowtool: warning: window 'mainwindow' has no element with the key '-NO-SUCH-KEY-'",
            "flowtool: warning: window 'mainwindow' has no QSpinBox with the element key "
            "'-COMPORT-'",
            "flowtool: warning: the event '-CONNECT-' from window 'mainwindow' delivered no "
            "value for '-NO-SUCH-KEY-'",
        }));
    // Keys that the window has are found without a word.
    set_element_text(w, key::kStatusBar, "text");
    QCOMPARE(element_text(w, key::kStatusBar), QString("text"));
    QCOMPARE(event.value(key::kAddressBox).toInt(), 1);
    // Still four: two warnings for the unknown key, one for the wrong type and one for the event
    // value. The two good lookups added none.
    QCOMPARE(errors.lines().size(), 4);
    QCOMPARE(console.lines(), QStringList());
  }

  void main_window_has_every_element_key_as_spelled() {
    // Spelled out rather than taken from element_key: events, stored settings
    // and the tests of the windows depend on these exact texts.
    const QStringList keys = {
        "-COMPORT-",       "update",          "-CONNECT-",        "-BAUDARTE-", "-MBADDRESS-",
        "-VERSION-",       "-NAMETEXT-",      "-VERTEXT-",        "-SERTEXT-",  "-FLOW-",
        "-READFLOW-",      "-VELOCITY-",      "-READVELOCITY-",   "-VOLUME-",   "-READVOLUME-",
        "-COEFF_KQ-",      "-READCOEFF_KQ-",  "-WRITECOEFF_KQ-",  "-COEFF_KF-", "-READCOEFF_KF-",
        "-WRITECOEFF_KF-", "-DNTYPE-",        "-READDN-",         "-WRITEDN-",  "-FIELDTYPE-",
        "-FIELDTYPE_HZ-",  "-READFIELDTYPE-", "-WRITEFIELDTYPE-", "Read All",   "Exit",
        "-STATUSBAR-",     "-STATUSBAR2-"};
    Program program;
    program.startUp();
    // An element's key is its object name, so findChild finds it at any depth; a failure prints
    // the key that is missing.
    for (const QString& name : keys)
      QVERIFY2(program.mainwindow()->findChild<QWidget*>(name), qPrintable(name));
  }

  void events_posted_while_a_dialog_runs_wait_for_it() {
    // The Settings dialog's handler runs the dialog's own loop; what is
    // posted and dispatched from inside it waits until the handler has ended.
    Program program;
    program.startUp();
    ConsoleCapture console;
    QStringList linesWhileOpen;
    std::size_t waitingWhileOpen = 0;
    // Runs inside choose_menu_entry() below, while the Settings handler is still active. The
    // locals it fills by reference are checked after that call has returned.
    set_next_modal_answer([&](QDialog& dialog) {
      program.queue().post(program.mainwindow(), key::kUpdateButton);
      program.queue().post(program.mainwindow(), key::kUpdateButton);
      // A nested dispatch must come back without running a handler; the lines recorded below are
      // still empty.
      QVERIFY(program.dispatchPending());
      auto taken = program.queue().take();
      QVERIFY(taken);
      // The event taken by hand must not run or get lost either: one of two is taken, and after
      // this call the queue holds two again.
      program.dispatch(std::move(*taken));
      linesWhileOpen = console.lines();
      waitingWhileOpen = program.queue().size();
      dialog.reject();
    });
    choose_menu_entry(program, key::kSettingsEntry);
    QCOMPARE(linesWhileOpen, QStringList());
    QCOMPARE(waitingWhileOpen, std::size_t(2));
    // Once the dialog's handler has ended, both updates run, one line each.
    QCOMPARE(console.lines(), QStringList({"update port", "update port"}));
    QVERIFY(program.queue().empty());
  }

  void posted_events_are_read_one_per_pass_in_order() {
    // Each posted event is dispatched with the values the window shows at
    // its own pass.
    Program program;
    program.startUp();
    program.queue().post(program.mainwindow(), "first");
    program.queue().post(program.mainwindow(), "second");
    auto* address = element<QSpinBox>(program.mainwindow(), key::kAddressBox);
    address->setValue(5);
    // The oldest event comes out first, and only one per call: "second" stays in the queue until
    // the next take().
    auto first = program.queue().take();
    QCOMPARE(first->name, QString("first"));
    program.dispatch(*first);
    address->setValue(6);
    auto second = program.queue().take();
    QCOMPARE(second->name, QString("second"));
    // Neither name has a handler, and dispatching the first one put nothing new in the queue.
    QVERIFY(program.queue().empty());
  }

  void unwritable_store_at_exit_still_ends() {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("regular-file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Set before the Program is created, so that its settings go below the regular file, where no
    // directory can be made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       blocker.fileName() + "/config");
    {
      Program program;
      program.startUp();
      ConsoleCapture console;
      press(program, key::kExit);
      QVERIFY(program.finished());
      const QStringList lines = console.lines();
      // Several values are due to be saved at exit, but the failure is told once, not once per
      // key.
      QCOMPARE(lines.size(), 1);
      QVERIFY(lines[0].startsWith("Ошибка: "));
    }
    // The path is process-wide, so the usual configuration directory is put back once the Program
    // is gone.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  }
};

// These tests create real widgets, so they need the QApplication that this macro sets up.
QTEST_MAIN(TestShell)
#include "test_shell.moc"

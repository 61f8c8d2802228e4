// The RS-485 menu of the real main window: the choice is stored when the
// operator makes it and is in force from the next connection; a port that
// refuses the mode (a pseudo-terminal has no modem control lines) is not
// opened, and the next connection with the mode off opens it.

#include <QAction>
#include <QMenuBar>
#include <QtTest>

#include "app/element_keys.h"
#include "app/main_window.h"
#include "app/menus.h"
#include "app/settings_table.h"
#include "link/modbus_logger.h"
#include "program_driver.h"
#include "program_session.h"
#include "settings_fixture.h"

namespace key = element_key;

namespace {

bool ticked(Program& program, const char* mode) {
  const auto* action = program.mainwindow()->menuBar()->findChild<QAction*>(rs485_entry_key(mode));
  return action && action->isCheckable() && action->isChecked();
}

void choose_mode(Program& program, const char* mode) {
  choose_menu_entry(program, rs485_entry_key(mode).toUtf8().constData());
}

}  // namespace

class TestRs485Menu : public QObject {
  Q_OBJECT

 private slots:
  void init() { ModbusLogger::get().resetForTest(); }
  void choice_is_stored_and_applies_at_the_next_connection();
};

void TestRs485Menu::choice_is_stored_and_applies_at_the_next_connection() {
  ProgramSession session({}, ProgramSession::Line::PortStored);
  QVERIFY2(session.ready(), qPrintable(session.whyNotReady()));
  Program& program = session.program();
  const QString port = session.meter().portPath();

  // Off, read with its default and not written by itself.
  QVERIFY(ticked(program, "off"));
  QVERIFY(!ticked(program, "rts-up"));
  QVERIFY(!stored_value(setting::kRs485mode.key).isValid());

  choose_mode(program, "rts-up");
  QCOMPARE(stored_value(setting::kRs485mode.key).toString(), QString("rts-up"));
  QVERIFY(ticked(program, "rts-up"));
  QVERIFY(!ticked(program, "off"));
  QCOMPARE(session.text(key::kStatusBar),
           QString("Направление RS-485: RTS поднят при передаче, со следующего подключения"));

  session.press(key::kConnectButton);
  QVERIFY(!session.state().connectstatus());

  choose_mode(program, "off");
  QCOMPARE(stored_value(setting::kRs485mode.key).toString(), QString("off"));
  session.press(key::kConnectButton);
  QVERIFY(session.state().connectstatus());

  const QStringList lines = session.finishConsole();
  const QStringList refusals = lines.filter("refuses RS-485 mode rts-up");
  QVERIFY2(refusals.size() == 1 && refusals[0].startsWith("Ошибка: ") && refusals[0].contains(port),
           qPrintable(lines.join('\n')));
  QVERIFY2(lines.contains(port + " connection failed"), qPrintable(lines.join('\n')));
  QVERIFY2(lines.contains(port + " connection succeeded"), qPrintable(lines.join('\n')));
}

QTEST_MAIN(TestRs485Menu)
#include "test_rs485_menu.moc"

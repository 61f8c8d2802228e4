/*
 * Checks what a refused connection leaves behind: the console text first, then the link state,
 * then the two widgets. QCOMPARE and QVERIFY return at the first difference, so later checks are
 * then skipped.
 */
#include "connection_checks.h"

#include <QTest>

#include "app/element_keys.h"
#include "program_driver.h"

void expect_connection_refused(Program& program, const QStringList& consoleLines,
                               const QString& port, const QString& failure) {
  QCOMPARE(consoleLines, (QStringList{"Ошибка: " + failure, port + " connection failed"}));
  const ProgramState& state = program.state();
  QVERIFY(!state.connectstatus());
  QVERIFY(!state.link.port().isOpen());
  QVERIFY(!state.link.master());
  QCOMPARE(text_of(program, element_key::kConnectButton), QString("Подключить"));
  QCOMPARE(text_of(program, element_key::kStatusBar2), QString("Отключено"));
}

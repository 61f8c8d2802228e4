#pragma once
// What a connection attempt that was refused leaves behind in the real
// program, for the tests of the Connect button.

#include <QString>
#include <QStringList>

class Program;

// The console showed exactly "Ошибка: <failure>" and "<port> connection
// failed"; the port is closed and no master was made; the Connect button
// and status bar 2 show what they showed at start-up. A difference fails
// the running test (check QTest::currentTestFailed() after the call).
void expect_connection_refused(Program& program, const QStringList& consoleLines,
                               const QString& port, const QString& failure);

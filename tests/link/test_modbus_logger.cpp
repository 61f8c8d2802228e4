// The Modbus layer's logger.

#include <QtTest>

#include "console_capture.h"
#include "link/modbus_logger.h"

// Checks that a logged record reaches the handlers set up so far, and how a format and a message
// become a line. The console tests start capturing before they log, then compare the captured
// lines in order.
class TestModbusLogger : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init() before each test function. The logger is one shared object, so without
  // the reset a handler added by one test would still write in the next and upset the handler
  // counts.
  void init() { ModbusLogger::get().resetForTest(); }
  void records_are_dropped_without_a_handler();
  void console_handler_writes_the_message_alone();
  void every_handler_writes_its_own_line();
  void format_record_data();
  void format_record();
};

void TestModbusLogger::records_are_dropped_without_a_handler() {
  ConsoleCapture capture;
  ModbusLogger& logger = ModbusLogger::get();
  QCOMPARE(logger.handlerCount(), 0);
  logger.info("Modbus connected");
  logger.error("Connection timed out", 0);
  QCOMPARE(capture.lines(), QStringList{});
}

void TestModbusLogger::console_handler_writes_the_message_alone() {
  ConsoleCapture capture;
  ModbusLogger& logger = setup_console_logger("%(message)s");
  // Compares addresses: the setup returns the shared logger, not a new one.
  QCOMPARE(&logger, &ModbusLogger::get());
  QCOMPARE(logger.handlerCount(), 1);
  logger.info("Modbus connected");
  // An error gets "- Code=" and its code after the message, even when the code is 0.
  logger.error("Illegal data address", 2);
  logger.error("Connection timed out", 0);
  QCOMPARE(capture.lines(), (QStringList{"Modbus connected", "Illegal data address- Code=2",
                                         "Connection timed out- Code=0"}));
}

void TestModbusLogger::every_handler_writes_its_own_line() {
  ConsoleCapture capture;
  setup_console_logger("%(message)s");
  // A second setup adds a handler and replaces none; the lines come out in the order of the
  // setups.
  ModbusLogger& logger = setup_console_logger("modbus: %(message)s");
  QCOMPARE(logger.handlerCount(), 2);
  logger.info("Modbus connected");
  QCOMPARE(capture.lines(), (QStringList{"Modbus connected", "modbus: Modbus connected"}));
}

void TestModbusLogger::format_record_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("line");

  QTest::newRow("message alone") << "%(message)s"
                                 << "Ошибка связи"
                                 << "Ошибка связи";
  QTest::newRow("around the message") << "[%(message)s]"
                                      << "x"
                                      << "[x]";
  // The message is inserted as it is, and its own percent signs are not read as format.
  QTest::newRow("percent in the message is kept") << "%(message)s"
                                                  << "100%s"
                                                  << "100%s";
  QTest::newRow("doubled percent") << "%% %(message)s"
                                   << "x"
                                   << "% x";
  QTest::newRow("twice") << "%(message)s/%(message)s"
                         << "a"
                         << "a/a";
}

void TestModbusLogger::format_record() {
  QFETCH(QString, format);
  QFETCH(QString, message);
  QFETCH(QString, line);
  // The leading :: is needed, since the slot of the same name hides the free function.
  QCOMPARE(QString::fromStdString(::format_record(format.toStdString(), message.toStdString())),
           line);
}

QTEST_GUILESS_MAIN(TestModbusLogger)
#include "test_modbus_logger.moc"

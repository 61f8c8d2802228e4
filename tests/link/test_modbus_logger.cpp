// The Modbus layer's logger and the one place where libmodbus errors become
// failures.

#include <QtTest>

#include <modbus.h>

#include "console_capture.h"
#include "link/modbus_error.h"
#include "link/modbus_logger.h"

class TestModbusLogger : public QObject {
  Q_OBJECT

 private slots:
  void init() { ModbusLogger::get().resetForTest(); }
  void records_are_dropped_without_a_handler();
  void console_handler_writes_the_message_alone();
  void every_handler_writes_its_own_line();
  void format_record_data();
  void format_record();
  void modbus_failure_data();
  void modbus_failure();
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
  QCOMPARE(&logger, &ModbusLogger::get());
  QCOMPARE(logger.handlerCount(), 1);
  logger.info("Modbus connected");
  logger.error("Illegal data address", 2);
  logger.error("Connection timed out", 0);
  QCOMPARE(capture.lines(), (QStringList{"Modbus connected", "Illegal data address- Code=2",
                                         "Connection timed out- Code=0"}));
}

void TestModbusLogger::every_handler_writes_its_own_line() {
  ConsoleCapture capture;
  setup_console_logger("%(message)s");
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
  QCOMPARE(QString::fromStdString(::format_record(format.toStdString(), message.toStdString())),
           line);
}

void TestModbusLogger::modbus_failure_data() {
  QTest::addColumn<int>("error");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("exceptionCode");
  QTest::addColumn<bool>("timedOut");
  QTest::addColumn<bool>("lingers");

  QTest::newRow("timeout") << ETIMEDOUT << "Connection timed out" << 0 << true << true;
  QTest::newRow("illegal function") << int(EMBXILFUN) << "Illegal function" << 1 << false << false;
  QTest::newRow("illegal address")
      << int(EMBXILADD) << "Illegal data address" << 2 << false << false;
  QTest::newRow("illegal value") << int(EMBXILVAL) << "Illegal data value" << 3 << false << false;
  QTest::newRow("gateway target") << int(EMBXGTAR) << "Target device failed to respond" << 11
                                  << false << false;
  QTest::newRow("bad crc") << int(EMBBADCRC) << "Invalid CRC" << 0 << false << true;
  QTest::newRow("bad data") << int(EMBBADDATA) << "Invalid data" << 0 << false << true;
  QTest::newRow("bad exception") << int(EMBBADEXC) << "Invalid exception code" << 0 << false
                                 << true;
  QTest::newRow("other slave") << int(EMBBADSLAVE) << "Response not from requested slave" << 0
                               << false << true;
  QTest::newRow("too many data") << int(EMBMDATA) << "Too many data" << 0 << false << false;
  QTest::newRow("system error") << ENOENT << "No such file or directory" << 0 << false << false;
}

void TestModbusLogger::modbus_failure() {
  QFETCH(int, error);
  QFETCH(QString, text);
  QFETCH(int, exceptionCode);
  QFETCH(bool, timedOut);
  QFETCH(bool, lingers);
  const Failure failure = ::modbus_failure(error);
  QCOMPARE(QString::fromStdString(failure.text), text);
  QCOMPARE(failure.exceptionCode, exceptionCode);
  QCOMPARE(failure.timedOut(), timedOut);
  QCOMPARE(answer_may_linger(error), lingers);
}

QTEST_GUILESS_MAIN(TestModbusLogger)
#include "test_modbus_logger.moc"

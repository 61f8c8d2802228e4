// The one place where libmodbus's errno values become failures: the text,
// the exception code, the kind, and whether an answer may still be coming.

#include <modbus.h>

#include <QtTest>

#include "link/modbus_error.h"

// Feeds error numbers to modbus_failure() and answer_may_linger() and compares both results with a
// table. The rows cover Modbus exceptions, libmodbus's own errors about answers, and plain system
// errors.
class TestModbusError : public QObject {
  Q_OBJECT

 private slots:
  void errno_becomes_a_failure_data();
  void errno_becomes_a_failure();
};

void TestModbusError::errno_becomes_a_failure_data() {
  QTest::addColumn<int>("error");
  QTest::addColumn<QString>("text");
  // 0 stands for no exception; other values are the code that the slave sent.
  QTest::addColumn<int>("exceptionCode");
  QTest::addColumn<int>("kind");  // FailureKind
  // Kept apart from the kind, which does not settle it: "bad exception" and "too many data" are
  // both Other, yet only the first may linger.
  QTest::addColumn<bool>("lingers");

  QTest::newRow("timeout") << ETIMEDOUT << "Connection timed out" << 0 << int(FailureKind::Timeout)
                           << true;
  // libmodbus numbers exceptions as MODBUS_ENOBASE plus the code, so EMBXILFUN gives 1 and
  // EMBXGTAR, further down, gives 11. An exception is a complete answer, so nothing more is
  // expected.
  QTest::newRow("illegal function")
      << int(EMBXILFUN) << "Illegal function" << 1 << int(FailureKind::Exception) << false;
  QTest::newRow("illegal address")
      << int(EMBXILADD) << "Illegal data address" << 2 << int(FailureKind::Exception) << false;
  QTest::newRow("illegal value") << int(EMBXILVAL) << "Illegal data value" << 3
                                 << int(FailureKind::Exception) << false;
  QTest::newRow("gateway target") << int(EMBXGTAR) << "Target device failed to respond" << 11
                                  << int(FailureKind::Exception) << false;
  QTest::newRow("bad crc") << int(EMBBADCRC) << "Invalid CRC" << 0 << int(FailureKind::Crc) << true;
  QTest::newRow("bad data") << int(EMBBADDATA) << "Invalid data" << 0 << int(FailureKind::Garbled)
                            << true;
  QTest::newRow("bad exception") << int(EMBBADEXC) << "Invalid exception code" << 0
                                 << int(FailureKind::Other) << true;
  QTest::newRow("other slave") << int(EMBBADSLAVE) << "Response not from requested slave" << 0
                               << int(FailureKind::Garbled) << true;
  QTest::newRow("too many data") << int(EMBMDATA) << "Too many data" << 0 << int(FailureKind::Other)
                                 << false;
  // An errno from outside libmodbus gets the system's text and the kind Other.
  QTest::newRow("system error") << ENOENT << "No such file or directory" << 0
                                << int(FailureKind::Other) << false;
}

void TestModbusError::errno_becomes_a_failure() {
  QFETCH(int, error);
  QFETCH(QString, text);
  QFETCH(int, exceptionCode);
  QFETCH(int, kind);
  QFETCH(bool, lingers);
  const Failure failure = ::modbus_failure(error);
  QCOMPARE(QString::fromStdString(failure.text), text);
  QCOMPARE(failure.exceptionCode, exceptionCode);
  // Both sides are cast to int because the table stores the kind as one.
  QCOMPARE(int(failure.kind), kind);
  QCOMPARE(answer_may_linger(error), lingers);
}

QTEST_GUILESS_MAIN(TestModbusError)
#include "test_modbus_error.moc"

// Whole numbers as text, the one reading that the line settings and the
// settings store share.

#include <QtTest>
#include <optional>

#include "link/whole_number.h"

// Qt Test pairs the two slots by name: reads() runs once per row of reads_data(), so both must be
// renamed together.
class TestWholeNumber : public QObject {
  Q_OBJECT

 private slots:
  void reads_data();
  void reads();
};

// Rows that expect a refusal still fill the number column with 0, which reads() ignores. The LL
// suffix matters, since a row's value must have exactly its column's type, here qlonglong.
void TestWholeNumber::reads_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("read");
  QTest::addColumn<qlonglong>("number");

  QTest::newRow("digits") << "19200" << true << 19200LL;
  QTest::newRow("leading zeros") << "007" << true << 7LL;
  QTest::newRow("blanks around") << " \t5\r\n" << true << 5LL;
  QTest::newRow("vertical tab and form feed") << "\v5\f" << true << 5LL;
  QTest::newRow("minus") << "-9600" << true << -9600LL;
  QTest::newRow("plus") << "+5" << true << 5LL;
  QTest::newRow("minus zero") << "-0" << true << 0LL;
  // The largest value a 64-bit long long holds, 2^63 - 1; the last row is one more and must be
  // refused, not wrapped or clamped.
  QTest::newRow("largest") << "9223372036854775807" << true << 9223372036854775807LL;
  QTest::newRow("empty") << "" << false << 0LL;
  QTest::newRow("blanks only") << "  " << false << 0LL;
  QTest::newRow("sign only") << "+" << false << 0LL;
  QTest::newRow("two signs") << "+-5" << false << 0LL;
  QTest::newRow("blank inside") << "5 5" << false << 0LL;
  QTest::newRow("blank after the sign") << "- 5" << false << 0LL;
  QTest::newRow("fraction") << "2.5" << false << 0LL;
  QTest::newRow("exponent") << "1e1" << false << 0LL;
  QTest::newRow("hexadecimal") << "0x5" << false << 0LL;
  QTest::newRow("word") << "abc" << false << 0LL;
  QTest::newRow("beyond long long") << "9223372036854775808" << false << 0LL;
}

void TestWholeNumber::reads() {
  QFETCH(QString, text);
  QFETCH(bool, read);
  QFETCH(qlonglong, number);
  const std::optional<long long> got = whole_number(text.toStdString());
  // A mismatch here leaves the function, so the next line never dereferences an empty optional.
  QCOMPARE(got.has_value(), read);
  if (read) QCOMPARE(*got, number);
}

QTEST_GUILESS_MAIN(TestWholeNumber)
#include "test_whole_number.moc"

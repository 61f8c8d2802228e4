// The four parameters as the window and the command line share them: a typed
// text becomes the register value the window would write, or is refused
// before anything is sent; a register value shows as the window shows it.

#include <QtTest>

#include "device/parameters.h"

// Checks the two conversions between a parameter's text and its 16-bit register value, with no
// meter or port involved. Each test is driven by a table: the _data method fills the rows, and the
// method of the same name runs once per row, fetching the columns by name. One direction expects a
// register value or the exact refusal text, the other expects the shown text or none. The metatype
// declaration lets Parameter be a column type, so it has to come before the tables that use it.
Q_DECLARE_METATYPE(Parameter)

class TestParameters : public QObject {
  Q_OBJECT

 private slots:
  void typed_value_data();
  void typed_value();
  void shown_text_data();
  void shown_text();
};

void TestParameters::typed_value_data() {
  QTest::addColumn<Parameter>("parameter");
  QTest::addColumn<QString>("text");
  // An int rather than a 16-bit type, so that -1 can mark a refusal without colliding with a
  // register value.
  QTest::addColumn<int>("value");  // -1: refused
  QTest::addColumn<QString>("refusal");

  // The register counts steps of 0.0001. In doubles 0.57 * 10000 lands just under 5700, so a
  // conversion that truncated would give 5699.
  QTest::newRow("kq 0.57 is exact") << Parameter::Kq << "0.57" << 5700 << "";
  QTest::newRow("kf largest") << Parameter::Kf << "5.9999" << 59999 << "";
  QTest::newRow("kq 6 out of range")
      << Parameter::Kq << "6" << -1 << "'6' is out of range: from 0 to 5.9999";
  QTest::newRow("kq below zero") << Parameter::Kq << "-0.0001" << -1
                                 << "'-0.0001' is out of range: from 0 to 5.9999";
  QTest::newRow("kq trailing zeros are exact") << Parameter::Kq << "0.570000" << 5700 << "";
  QTest::newRow("kq exponent exact") << Parameter::Kq << "5.7e-1" << 5700 << "";
  QTest::newRow("kq minus zero") << Parameter::Kq << "-0.0000" << 0 << "";
  // Between two steps the text is refused, not rounded, and the refusal names the neighbours on
  // both sides.
  QTest::newRow("kq finer than a step")
      << Parameter::Kq << "0.00001" << -1
      << "'0.00001' is finer than the register's step of 0.0001: the nearest values it can hold "
         "are 0 and 0.0001";
  QTest::newRow("kf finer in exponent form")
      << Parameter::Kf << "1.00005e0" << -1
      << "'1.00005e0' is finer than the register's step of 0.0001: the nearest values it can "
         "hold are 1 and 1.0001";
  // Also finer than a step, but the range refusal must win; rounding first would turn this into an
  // accepted 0.
  QTest::newRow("kq a hair below zero")
      << Parameter::Kq << "-0.00001" << -1 << "'-0.00001' is out of range: from 0 to 5.9999";
  QTest::newRow("kf a hair past the largest")
      << Parameter::Kf << "5.99995" << -1 << "'5.99995' is out of range: from 0 to 5.9999";
  QTest::newRow("kq decimal comma")
      << Parameter::Kq << "0,57" << -1
      << "'0,57' is not a number: write a decimal with a point, from 0 to 5.9999";
  // The register holds the position in the size table, counted from 0, not the millimetres: 100 is
  // the fifteenth size, hence 14.
  QTest::newRow("dn in the table") << Parameter::Dn << "100" << 14 << "";
  QTest::newRow("dn last") << Parameter::Dn << "1200" << 30 << "";
  const QString sizes =
      "the sizes in mm are 3, 4, 5, 6, 8, 10, 15, 20, 25, 32, 40, 50, 65, 80, 100, 125, 150, 200, "
      "250, 300, 350, 400, 450, 500, 600, 700, 800, 900, 1000, 1100, 1200";
  QTest::newRow("dn not in the table")
      << Parameter::Dn << "101" << -1 << "DN '101' is not in the table; " + sizes;
  QTest::newRow("dn empty") << Parameter::Dn << "" << -1 << "DN '' is not in the table; " + sizes;
  QTest::newRow("field type by name") << Parameter::FieldType << "Type2" << 1 << "";
  QTest::newRow("field type in other case") << Parameter::FieldType << "type2" << 1 << "";
  // The text that parameter_text gives for a field type must be accepted back as input.
  QTest::newRow("field type as read prints it")
      << Parameter::FieldType << "Type3 2.083 Hz" << 2 << "";
  QTest::newRow("field type as printed, other case and blanks")
      << Parameter::FieldType << "  TYPE1   3.125 hz " << 0 << "";
  const QString names =
      "is not one of Type1, Type2, Type3 (the name alone, or as read prints it: "
      "Type3 2.083 Hz)";
  // Type1's frequency after Type3's name: the two must agree, so matching the name alone is not
  // enough.
  QTest::newRow("field type with another type's frequency")
      << Parameter::FieldType << "Type3 3.125 Hz" << -1 << "field type 'Type3 3.125 Hz' " + names;
  QTest::newRow("field type unknown")
      << Parameter::FieldType << "Type4" << -1 << "field type 'Type4' " + names;

  // Blanks around a value are dropped the same way for every parameter.
  QTest::newRow("kq with blanks") << Parameter::Kq << " 0.57\t" << 5700 << "";
  QTest::newRow("dn with blanks") << Parameter::Dn << " 50 " << 11 << "";
  QTest::newRow("field type with blanks") << Parameter::FieldType << "\tType2 " << 1 << "";
}

void TestParameters::typed_value() {
  QFETCH(Parameter, parameter);
  QFETCH(QString, text);
  QFETCH(int, value);
  QFETCH(QString, refusal);
  const auto typed = parameter_value(parameter, text.toStdString());
  // A mismatch ends the row here, so the branch below reads the value or the failure only as the
  // row expects.
  QCOMPARE(typed.ok(), value >= 0);
  if (typed)
    QCOMPARE(int(typed.value()), value);
  else
    QCOMPARE(QString::fromStdString(typed.failure().text), refusal);
}

void TestParameters::shown_text_data() {
  QTest::addColumn<Parameter>("parameter");
  QTest::addColumn<int>("value");
  QTest::addColumn<QString>("text");  // empty: past the table

  QTest::newRow("kq") << Parameter::Kq << 5700 << "0.57";
  // Showing is not bound by the 5.9999 limit on typed values: a meter may hold any 16-bit value.
  QTest::newRow("kf above the writable range") << Parameter::Kf << 65535 << "6.5535";
  QTest::newRow("dn last") << Parameter::Dn << 30 << "1200";
  // The last size is at 30, so 31 is the first value without a text.
  QTest::newRow("dn past the table") << Parameter::Dn << 31 << "";
  QTest::newRow("field type") << Parameter::FieldType << 1 << "Type2 2.500 Hz";
  QTest::newRow("field type past the table") << Parameter::FieldType << 3 << "";
}

void TestParameters::shown_text() {
  QFETCH(Parameter, parameter);
  QFETCH(int, value);
  QFETCH(QString, text);
  const auto shown = parameter_text(parameter, static_cast<std::uint16_t>(value));
  // No text becomes a null QString, which compares equal to the empty text of the rows past the
  // table.
  QCOMPARE(shown ? QString::fromStdString(*shown) : QString(), text);
}

QTEST_GUILESS_MAIN(TestParameters)
#include "test_parameters.moc"

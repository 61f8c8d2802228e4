// Register decoding, display texts and coefficient scaling.

#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "device/encodings.h"
#include "device/register_map.h"

namespace {

// Checks the functions that turn register values into numbers and display texts, and the one that
// turns a typed coefficient back into a register value. Nearly every test is a table: a slot
// ending in _data fills rows, and the slot of the same name runs once per row and compares the
// result exactly. Two loops go beyond the tables and check that a text reads back as the value it
// was made from. The helpers convert texts to QString, compare doubles by their bits, and give the
// tables float values built from register pairs. The tests share no state.
QString q(const std::string& text) { return QString::fromStdString(text); }
QString q(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Equality by bits tells -0.0 from 0.0, which == treats as equal, so a lost sign is noticed.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double widened(std::uint16_t first, std::uint16_t second) {
  return registers_to_float(first, second);
}

}  // namespace

// Many slots bear the name of the function they test. Inside a member function the plain name
// finds the slot first, so the calls to the tested functions are written with a leading ::, and
// dropping it would break the call.
class TestEncodings : public QObject {
  Q_OBJECT

 private slots:
  void registers_to_float_data();
  void registers_to_float();
  void registers_to_int32_data();
  void registers_to_int32();
  void non_finite_registers_show_as_text_data();
  void non_finite_registers_show_as_text();
  void safe_split_two_byte_int_data();
  void safe_split_two_byte_int();
  void software_name_data();
  void software_name();
  void number_line_data();
  void number_line();
  void number_line_reads_back();
  void fixed_point_data();
  void fixed_point();
  void coefficient_text_data();
  void coefficient_text();
  void scale_coefficient_data();
  void scale_coefficient();
  void scale_coefficient_refuses_data();
  void scale_coefficient_refuses();
  void every_register_value_survives_display_and_write_back();
  void coefficient_in_range_data();
  void coefficient_in_range();
  void raw_value_line_data();
  void raw_value_line();
  void dn_lookup_data();
  void dn_lookup();
  void dn_text_past_the_table_is_none();
  void field_type_row_data();
  void field_type_row();
};

// The first register holds the high half of an IEEE 754 single. 12.5 is 0x41480000, so the
// registers are 0x4148 (16712) and 0.
void TestEncodings::registers_to_float_data() {
  QTest::addColumn<quint16>("first");
  QTest::addColumn<quint16>("second");
  QTest::addColumn<double>("expected");
  QTest::newRow("12.5") << quint16(16712) << quint16(0) << 12.5;
  QTest::newRow("nearest to 1.23456789") << quint16(16286) << quint16(1618) << 1.2345678806304932;
  QTest::newRow("3.25") << quint16(16464) << quint16(0) << 3.25;
  QTest::newRow("0.5") << quint16(16128) << quint16(0) << 0.5;
  QTest::newRow("0.25") << quint16(16000) << quint16(0) << 0.25;
  QTest::newRow("sign bit in first register") << quint16(49480) << quint16(0) << -12.5;
  // The bits 0x00004148 have a zero exponent field, so the value is 16712 times 2 to the power
  // -149, the smallest step of a single. A swap of the halves in the decoder would turn this row
  // into 12.5.
  QTest::newRow("words swapped: subnormal, not 12.5")
      << quint16(0) << quint16(16712) << std::ldexp(16712.0, -149);
  QTest::newRow("negative zero") << quint16(32768) << quint16(0) << -0.0;
}

void TestEncodings::registers_to_float() {
  QFETCH(quint16, first);
  QFETCH(quint16, second);
  QFETCH(double, expected);
  const double actual = ::registers_to_float(first, second);
  QVERIFY2(same_bits(actual, expected), qPrintable(QString::number(actual, 'g', 17)));
}

// The value is first * 65536 + second, taken as a 32-bit two's complement number: 65535 and 0 make
// 0xFFFF0000, which is -65536.
void TestEncodings::registers_to_int32_data() {
  QTest::addColumn<quint16>("first");
  QTest::addColumn<quint16>("second");
  QTest::addColumn<qint32>("expected");
  QTest::newRow("low word only") << quint16(0) << quint16(1234) << qint32(1234);
  QTest::newRow("first register is high") << quint16(1) << quint16(0) << qint32(65536);
  QTest::newRow("all ones is -1") << quint16(65535) << quint16(65535) << qint32(-1);
  QTest::newRow("high word all ones") << quint16(65535) << quint16(0) << qint32(-65536);
  QTest::newRow("minimum") << quint16(32768) << quint16(0)
                           << std::numeric_limits<std::int32_t>::min();
  QTest::newRow("maximum") << quint16(32767) << quint16(65535)
                           << std::numeric_limits<std::int32_t>::max();
}

void TestEncodings::registers_to_int32() {
  QFETCH(quint16, first);
  QFETCH(quint16, second);
  QFETCH(qint32, expected);
  QCOMPARE(::registers_to_int32(first, second), expected);
}

void TestEncodings::non_finite_registers_show_as_text_data() {
  QTest::addColumn<quint16>("first");
  QTest::addColumn<quint16>("second");
  QTest::addColumn<QString>("expected");
  QTest::newRow("+inf") << quint16(0x7F80) << quint16(0) << "inf";
  QTest::newRow("-inf") << quint16(0xFF80) << quint16(0) << "-inf";
  QTest::newRow("quiet NaN") << quint16(0x7FC0) << quint16(0) << "nan";
  // The sign of a NaN is left out of the text, while that of an infinity is shown.
  QTest::newRow("NaN with sign bit") << quint16(0xFFFF) << quint16(0xFFFF) << "nan";
}

// The console line and every field use the same texts for a meter that sends
// a non-finite value.
void TestEncodings::non_finite_registers_show_as_text() {
  QFETCH(quint16, first);
  QFETCH(quint16, second);
  QFETCH(QString, expected);
  const double value = widened(first, second);
  QCOMPARE(q(::number_line(value)), expected);
  // These are the decimals used for flow, velocity and volume in the fixed_point rows.
  for (int decimals : {6, 4, 2}) QCOMPARE(q(::fixed_point(value, decimals)), expected);
}

// The number is padded to six digits and split in pairs: 100 becomes 000100 and then 00.01.00.
void TestEncodings::safe_split_two_byte_int_data() {
  QTest::addColumn<qlonglong>("value");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QString>("expected");
  QTest::newRow("10602") << 10602LL << true << "01.06.02";
  QTest::newRow("10600") << 10600LL << true << "01.06.00";
  QTest::newRow("12345") << 12345LL << true << "01.23.45";
  QTest::newRow("100") << 100LL << true << "00.01.00";
  QTest::newRow("0") << 0LL << true << "00.00.00";
  QTest::newRow("65535") << 65535LL << true << "06.55.35";
  const QString refused = "Число должно быть в диапазоне 0-65535";
  QTest::newRow("65536") << 65536LL << false << refused;
  // Cut to 16 bits 70000 would be 4464 and come out as 00.44.64; the check must see the full
  // value.
  QTest::newRow("70000") << 70000LL << false << refused;
  QTest::newRow("-1") << -1LL << false << refused;
  QTest::newRow("huge") << 1'000'000'000'000LL << false << refused;
}

void TestEncodings::safe_split_two_byte_int() {
  QFETCH(qlonglong, value);
  QFETCH(bool, ok);
  QFETCH(QString, expected);
  const Result<std::string> text = ::safe_split_two_byte_int(value);
  // QCOMPARE leaves the function on a mismatch, so the next line asks for value() or failure()
  // only when the result holds that one.
  QCOMPARE(text.ok(), ok);
  QCOMPARE(q(ok ? text.value() : text.failure().text), expected);
}

void TestEncodings::software_name_data() {
  QTest::addColumn<int>("version");
  QTest::addColumn<QString>("expected");
  // The limit is exclusive: 10600 still gives an empty name and 10601 is the first with one.
  QTest::newRow("10600 is not above the minimum") << 10600 << "";
  QTest::newRow("10601") << 10601 << "Virdal-K";
  QTest::newRow("10602") << 10602 << "Virdal-K";
  QTest::newRow("0") << 0 << "";
  QTest::newRow("65535") << 65535 << "Virdal-K";
}

void TestEncodings::software_name() {
  QFETCH(int, version);
  QFETCH(QString, expected);
  QCOMPARE(q(::software_name(version)), expected);
}

void TestEncodings::number_line_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("expected");
  QTest::newRow("12.5") << widened(16712, 0) << "12.5";
  // As a single, 1.2345679 would be enough to identify it. The text is made for the double, which
  // needs all 17 digits to read back.
  QTest::newRow("float widened, not shortened as float")
      << widened(16286, 1618) << "1.2345678806304932";
  QTest::newRow("volume sum") << double(::registers_to_int32(0, 1234)) + widened(16128, 0)
                              << "1234.5";
  // The whole part and the fraction are decoded separately and added: -1 + 0.25 is -0.75, so a
  // negative total carries a positive fraction.
  QTest::newRow("negative volume sum")
      << double(::registers_to_int32(65535, 65535)) + widened(16000, 0) << "-0.75";
  QTest::newRow("whole number has no point") << 3.0 << "3";
  QTest::newRow("zero") << 0.0 << "0";
  QTest::newRow("0.1 as double") << 0.1 << "0.1";
  QTest::newRow("large whole stays plain where shorter") << 65536.0 << "65536";
  // Plain and exponent notation compete on length: 1e+20 beats 21 digits, while 65536 beats
  // 6.5536e+04.
  QTest::newRow("exponent where shorter") << 1e20 << "1e+20";
  QTest::newRow("small") << 1.5e-7 << "1.5e-07";
}

void TestEncodings::number_line() {
  QFETCH(double, value);
  QFETCH(QString, expected);
  QCOMPARE(q(::number_line(value)), expected);
}

// Whatever the meter sends, the console text must read back as the very value
// that was decoded.
void TestEncodings::number_line_reads_back() {
  // The counter is 64 bits wide because a 32-bit one would wrap before passing 0xFFFFFFFF and the
  // loop would not end. The step samples about 41000 of the 2^32 patterns, and being odd it varies
  // the low bits too.
  for (std::uint64_t pattern = 0; pattern <= 0xFFFFFFFFu; pattern += 104729) {
    const double value = widened(std::uint16_t(pattern >> 16), std::uint16_t(pattern));
    if (!std::isfinite(value)) continue;
    const std::string text = ::number_line(value);
    const double back = std::strtod(text.c_str(), nullptr);
    QVERIFY2(same_bits(back, value), text.c_str());
  }
  // Doubles that no single register pair produces: values that need full double precision, the
  // smallest subnormal and the largest finite double.
  for (double value :
       {1.0 / 3, -2.0 / 3, 1e-300, 4.9e-324, 1.7976931348623157e308, -1234.5 + 0.1}) {
    const std::string text = ::number_line(value);
    QVERIFY2(same_bits(std::strtod(text.c_str(), nullptr), value), text.c_str());
  }
}

void TestEncodings::fixed_point_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("decimals");
  QTest::addColumn<QString>("expected");
  QTest::newRow("flow 12.5") << widened(16712, 0) << 6 << "12.500000";
  QTest::newRow("flow rounds up") << widened(16286, 1618) << 6 << "1.234568";
  QTest::newRow("velocity") << widened(16464, 0) << 4 << "3.2500";
  QTest::newRow("volume") << 1234.5 << 2 << "1234.50";
  QTest::newRow("negative volume") << -0.75 << 2 << "-0.75";
  // 0.125 is exact in binary and lies halfway between 0.12 and 0.13; the even last digit wins.
  QTest::newRow("exact tie goes to even") << 0.125 << 2 << "0.12";
  QTest::newRow("2.675 is below the tie in binary") << 2.675 << 2 << "2.67";
  QTest::newRow("carry into whole digits") << 9.9999999 << 6 << "10.000000";
  QTest::newRow("no grouping, no exponent") << 1e20 << 2 << "100000000000000000000.00";
  QTest::newRow("tiny shows zeros") << 1e-10 << 6 << "0.000000";
}

void TestEncodings::fixed_point() {
  QFETCH(double, value);
  QFETCH(int, decimals);
  QFETCH(QString, expected);
  QCOMPARE(q(::fixed_point(value, decimals)), expected);
}

// The text is the register value divided by 10000, with trailing zeros removed and the point too
// when nothing follows it: 10050 is 1.0050 and shows as 1.005.
void TestEncodings::coefficient_text_data() {
  QTest::addColumn<quint16>("reg");
  QTest::addColumn<QString>("expected");
  QTest::newRow("12345") << quint16(12345) << "1.2345";
  QTest::newRow("5699") << quint16(5699) << "0.5699";
  QTest::newRow("trailing zeros dropped") << quint16(5000) << "0.5";
  QTest::newRow("leading fraction zeros kept") << quint16(1) << "0.0001";
  QTest::newRow("past the write range") << quint16(65535) << "6.5535";
  QTest::newRow("zero") << quint16(0) << "0";
  QTest::newRow("whole number has no point") << quint16(10000) << "1";
  QTest::newRow("5700") << quint16(5700) << "0.57";
  QTest::newRow("inner zero") << quint16(10050) << "1.005";
}

void TestEncodings::coefficient_text() {
  QFETCH(quint16, reg);
  QFETCH(QString, expected);
  QCOMPARE(q(::coefficient_text(reg)), expected);
}

void TestEncodings::scale_coefficient_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<qlonglong>("expected");
  // The double nearest to 0.57 is slightly low, and multiplying it by 10000 and truncating gives
  // 5699. The result has to be the exact decimal one.
  QTest::newRow("0.57 is not 5699") << "0.57" << 5700LL;
  QTest::newRow("1.005 is not 10049") << "1.005" << 10050LL;
  QTest::newRow("0.0003 is not 2") << "0.0003" << 3LL;
  QTest::newRow("1.2345") << "1.2345" << 12345LL;
  QTest::newRow("highest accepted") << "5.9999" << 59999LL;
  // Digits past the fourth decimal are cut, not rounded. Rounding 59999.9 would give 60000, which
  // coefficient_in_range refuses.
  QTest::newRow("fifth decimal cut") << "5.99999" << 59999LL;
  QTest::newRow("6") << "6" << 60000LL;
  QTest::newRow("-0.0001") << "-0.0001" << -1LL;
  QTest::newRow("-0.00001 cuts toward zero") << "-0.00001" << 0LL;
  QTest::newRow("0") << "0" << 0LL;
  QTest::newRow("-0") << "-0" << 0LL;
  QTest::newRow("blanks around") << " 1.5 " << 15000LL;
  QTest::newRow("tabs around") << "\t1.5\t" << 15000LL;
  QTest::newRow("plus sign") << "+1.5" << 15000LL;
  QTest::newRow("no whole digits") << ".5" << 5000LL;
  QTest::newRow("no fraction digits") << "5." << 50000LL;
  QTest::newRow("leading zeros") << "0001.5" << 15000LL;
  QTest::newRow("many decimals cut") << "1.23456789" << 12345LL;
  QTest::newRow("negative exponent") << "1e-4" << 1LL;
  QTest::newRow("upper-case signed exponent") << "1E+2" << 1'000'000LL;
  QTest::newRow("exponent with point") << "5.7e-1" << 5700LL;
  // The exponent counts before any digit is cut: cutting the fraction at four decimals first would
  // leave 0.
  QTest::newRow("exponent undoes long fraction") << "0.0000000000000000000000000001e28" << 10000LL;
  // A number too large to scale is not a failure. It becomes the saturation value, which keeps the
  // sign and lies outside the accepted range.
  QTest::newRow("huge exponent saturates") << "1e400" << kScaledCoefficientSaturation;
  QTest::newRow("huge negative saturates") << "-1e400" << -kScaledCoefficientSaturation;
  QTest::newRow("exponent beyond 64 bits")
      << "1e99999999999999999999999999" << kScaledCoefficientSaturation;
  QTest::newRow("tiny exponent is zero") << "1e-400" << 0LL;
  QTest::newRow("zero with huge exponent") << "0e99999999999999999999" << 0LL;
  QTest::newRow("too many digits saturates")
      << "123456789012345678901234" << kScaledCoefficientSaturation;
  // Scaled, this is 18 nines, the largest result kept exact; the next row scales to 10^18 and
  // saturates.
  QTest::newRow("largest exact") << "99999999999999.9999" << 999'999'999'999'999'999LL;
  QTest::newRow("one digit past exact") << "100000000000000" << kScaledCoefficientSaturation;
}

void TestEncodings::scale_coefficient() {
  QFETCH(QString, text);
  QFETCH(qlonglong, expected);
  const Result<long long> scaled = ::scale_coefficient(text.toStdString());
  QVERIFY2(scaled.ok(), scaled.ok() ? "" : scaled.failure().text.c_str());
  QCOMPARE(scaled.value(), expected);
}

void TestEncodings::scale_coefficient_refuses_data() {
  QTest::addColumn<QString>("text");
  // Several of these, such as nan, inf and 0x10, are accepted by strtod, so the parser has to be
  // stricter than that.
  for (const char* text : {"1,5",      "",     " ",   "abc", "nan",  "NaN", "inf",   "-inf",
                           "infinity", "0x10", "1_0", "e5",  ".",    "-",   "+",     ".e1",
                           "1e",       "1e+",  "--1", "+-1", "1.5.", "1 5", "1.5 x", "1.5e2.5"}) {
    QTest::newRow(*text ? text : "(empty)") << QString(text);
  }
}

// The failure text follows "Ошибка: " on the console, so it names the input.
void TestEncodings::scale_coefficient_refuses() {
  QFETCH(QString, text);
  const Result<long long> scaled = ::scale_coefficient(text.toStdString());
  QVERIFY(!scaled.ok());
  QCOMPARE(q(scaled.failure().text), "not a number: '" + text + "'");
}

// A coefficient read from the meter and written back unchanged must store the
// same register value.
void TestEncodings::every_register_value_survives_display_and_write_back() {
  // The counter is an int because a 16-bit one would wrap from 65535 to 0 and never end the loop.
  // All 65536 values are tried, including those above 59999 that coefficient_in_range refuses.
  for (int reg = 0; reg <= 65535; ++reg) {
    const std::string text = ::coefficient_text(std::uint16_t(reg));
    const Result<long long> scaled = ::scale_coefficient(text);
    QVERIFY2(scaled.ok() && scaled.value() == reg, text.c_str());
  }
}

// Both ends are accepted: 0 to 59999, that is 0 to 5.9999.
void TestEncodings::coefficient_in_range_data() {
  QTest::addColumn<qlonglong>("scaled");
  QTest::addColumn<bool>("expected");
  QTest::newRow("-1") << -1LL << false;
  QTest::newRow("0") << 0LL << true;
  QTest::newRow("59999") << 59999LL << true;
  QTest::newRow("60000") << 60000LL << false;
  QTest::newRow("65535") << 65535LL << false;
  QTest::newRow("saturated") << kScaledCoefficientSaturation << false;
  QTest::newRow("negative saturated") << -kScaledCoefficientSaturation << false;
}

void TestEncodings::coefficient_in_range() {
  QFETCH(qlonglong, scaled);
  QFETCH(bool, expected);
  QCOMPARE(::coefficient_in_range(scaled), expected);
}

void TestEncodings::raw_value_line_data() {
  QTest::addColumn<std::vector<std::uint16_t>>("values");
  QTest::addColumn<QString>("expected");
  QTest::newRow("two registers in order") << std::vector<std::uint16_t>{16712, 0} << "[16712, 0]";
  QTest::newRow("one register") << std::vector<std::uint16_t>{10602} << "[10602]";
  QTest::newRow("unsigned") << std::vector<std::uint16_t>{65535, 32768} << "[65535, 32768]";
  QTest::newRow("none") << std::vector<std::uint16_t>{} << "[]";
}

void TestEncodings::raw_value_line() {
  QFETCH(std::vector<std::uint16_t>, values);
  QFETCH(QString, expected);
  QCOMPARE(q(::raw_value_line(values)), expected);
}

// The text must match an entry exactly. Unlike in scale_coefficient, blanks around it are not
// trimmed.
void TestEncodings::dn_lookup_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("index");  // -1: not in the table
  QTest::newRow("first") << "3" << 0;
  QTest::newRow("100") << "100" << 14;
  QTest::newRow("last") << "1200" << 30;
  QTest::newRow("not a diameter") << "101" << -1;
  QTest::newRow("empty") << "" << -1;
  QTest::newRow("leading blank") << " 100" << -1;
  QTest::newRow("10 is its own entry") << "10" << 5;
  QTest::newRow("trailing blank") << "1000 " << -1;
}

// Text to position on writes, position to text on reads.
void TestEncodings::dn_lookup() {
  QFETCH(QString, text);
  QFETCH(int, index);
  const std::optional<int> found = ::dn_index(text.toStdString());
  QCOMPARE(found.value_or(-1), index);
  // Only found entries are turned back; -1 stands for no entry and has no text.
  if (index >= 0) QCOMPARE(q(::dn_text(index).value()), text);
}

void TestEncodings::dn_text_past_the_table_is_none() {
  // The last entry, 1200, is at position 30, so 31 is the first past the table.
  QVERIFY(!::dn_text(31));
  QVERIFY(!::dn_text(65535));
  QVERIFY(!::dn_text(-1));
}

void TestEncodings::field_type_row_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("name");  // empty: no row
  QTest::addColumn<QString>("frequency");
  QTest::newRow("0") << 0 << "Type1"
                     << "3.125 Hz";
  QTest::newRow("1") << 1 << "Type2"
                     << "2.500 Hz";
  QTest::newRow("2") << 2 << "Type3"
                     << "2.083 Hz";
  QTest::newRow("3 is past the table") << 3 << ""
                                       << "";
  QTest::newRow("7") << 7 << ""
                     << "";
  QTest::newRow("-1") << -1 << ""
                      << "";
}

void TestEncodings::field_type_row() {
  QFETCH(int, index);
  QFETCH(QString, name);
  QFETCH(QString, frequency);
  const std::optional<FieldTypeRow> row = ::field_type_row(index);
  // An empty name in the row means that no entry is expected, so it decides whether the optional
  // must hold one.
  QCOMPARE(row.has_value(), !name.isEmpty());
  if (row) {
    QCOMPARE(q(row->name), name);
    QCOMPARE(q(row->frequency), frequency);
  }
}

QTEST_APPLESS_MAIN(TestEncodings)
#include "test_encodings.moc"

// Line settings are checked before libmodbus sees them (it would replace an
// unknown baud rate by 9600 and any data bits but 5 to 7 by 8), and an open
// applies them to the terminal, software flow control included.

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QtTest>

#include "line_attributes.h"
#include "link/serial_port.h"
#include "link/tcp_line.h"

namespace {

// Checks line settings given as text, the way a serial port takes them over and applies them to a
// terminal, and the splitting of a gateway address into host and port. The settings tables start
// from the accepted input built here and change a single field, so a result can be put down to
// that field. The terminal tests open one end of a pseudo-terminal by its path. No state is
// shared: each test makes its own input, port and terminal.
LineSettingsInput valid_input(const std::string& port = "/dev/ttyS0") {
  // The values go by position: baud rate, port, stop bits, data bits, parity, xonxoff. Stop bits
  // come before data bits, and all six are strings, so a swapped pair would still compile.
  return {"19200", port, "1", "8", "N", "0"};
}

// A pseudo-terminal pair that the test owns; the port opens the far end.
class PseudoTerminal {
 public:
  // openpty fills in the name of the far end. If it fails, the path stays empty, and a test can
  // check that before it opens a port.
  PseudoTerminal() {
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
  }
  // A descriptor still at -1 was never opened and is skipped.
  ~PseudoTerminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  const std::string& path() const { return path_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

}  // namespace

class TestLineSettings : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs these slots in the order declared. A slot ending in _data is no test of its own:
  // it fills the table for the slot named without the suffix, which then runs once per row. Rename
  // both of a pair together, or QFETCH finds no table.
  void accepted_data();
  void accepted();
  void refused_data();
  void refused();
  void refused_setting_keeps_the_last_accepted();
  void open_applies_the_settings_to_the_terminal_data();
  void open_applies_the_settings_to_the_terminal();
  void missing_device_fails_and_the_port_stays_closed();
  void close_is_safe_twice();
  void tcp_address_data();
  void tcp_address();
};

// `field` must be a key of the map in accepted(), as std::map::at throws on any other.
void TestLineSettings::accepted_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("number");  // the checked value, or the letter

  QTest::newRow("lowest libmodbus rate") << "baud"
                                         << "110" << 110;
  QTest::newRow("list rate") << "baud"
                             << "57600" << 57600;
  QTest::newRow("highest rate") << "baud"
                                << "4000000" << 4000000;
  // Blanks around the number do not make it invalid: " 9600 " gives 9600.
  QTest::newRow("rate with blanks") << "baud"
                                    << " 9600 " << 9600;
  QTest::newRow("5 data bits") << "bytesize"
                               << "5" << 5;
  QTest::newRow("7 data bits") << "bytesize"
                               << "7" << 7;
  QTest::newRow("2 stop bits") << "stopbits"
                               << "2" << 2;
  // The column holds an int, so a parity letter is compared by its character code, 69 for 'E' and
  // 79 for 'O'.
  QTest::newRow("even parity") << "parity"
                               << "E" << int('E');
  QTest::newRow("odd parity") << "parity"
                              << "O" << int('O');
  QTest::newRow("xonxoff 0") << "xonxoff"
                             << "0" << 0;
  QTest::newRow("xonxoff 1") << "xonxoff"
                             << "1" << 1;
  QTest::newRow("xonxoff any other number is on") << "xonxoff"
                                                  << "2" << 1;
  // The switch also takes the words "true" and "false", though not "on", which refused_data()
  // lists.
  QTest::newRow("xonxoff stored true") << "xonxoff"
                                       << "true" << 1;
  QTest::newRow("xonxoff stored false") << "xonxoff"
                                        << "false" << 0;
}

void TestLineSettings::accepted() {
  QFETCH(QString, field);
  QFETCH(QString, text);
  QFETCH(int, number);
  LineSettingsInput input = valid_input();
  // The pointers lead into `input`, so the assignment below changes the very object that is
  // checked. The row "2 stop bits" writes "2" to input.stopbits and leaves the other five fields
  // valid.
  const std::map<QString, std::string*> fields = {{"baud", &input.baudRate},
                                                  {"bytesize", &input.bytesize},
                                                  {"stopbits", &input.stopbits},
                                                  {"parity", &input.parity},
                                                  {"xonxoff", &input.xonxoff}};
  *fields.at(field) = text.toStdString();

  const auto checked = check_line_settings(input);
  // QVERIFY2 may evaluate its message even when the check passes, so failure() is asked for only
  // where there is one.
  QVERIFY2(checked.ok(), checked.ok() ? "" : checked.failure().text.c_str());
  const LineSettings& s = checked.value();
  // Every checked value is brought to an int, so that one column can serve all fields; the switch
  // becomes 1 or 0.
  const std::map<QString, int> got = {{"baud", s.baudRate},
                                      {"bytesize", s.dataBits},
                                      {"stopbits", s.stopBits},
                                      {"parity", s.parity},
                                      {"xonxoff", s.xonxoff ? 1 : 0}};
  QCOMPARE(got.at(field), number);
}

// The texts are compared whole, quotes and ranges included, so a change of wording in the checked
// code has to be made here too.
void TestLineSettings::refused_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("failure");
  QTest::addColumn<FailureKind>("reason");

  QTest::newRow("baud not a number") << "baud"
                                     << "abc"
                                     << "invalid baud rate: 'abc'" << FailureKind::BaudRateRefused;
  QTest::newRow("baud empty") << "baud"
                              << ""
                              << "invalid baud rate: ''" << FailureKind::BaudRateRefused;
  QTest::newRow("baud with a fraction")
      << "baud"
      << "9600.5"
      << "invalid baud rate: '9600.5'" << FailureKind::BaudRateRefused;
  // "-9600" does read as a whole number, so it is refused as a rate, with its value unquoted, and
  // not as unreadable text like the rows above.
  QTest::newRow("baud negative") << "baud"
                                 << "-9600"
                                 << "baud rate not supported by the line: -9600"
                                 << FailureKind::BaudRateRefused;
  // Rates that a terminal knows but libmodbus would quietly turn into 9600.
  QTest::newRow("baud 2000000") << "baud"
                                << "2000000"
                                << "baud rate not supported by the line: 2000000"
                                << FailureKind::BaudRateRefused;
  QTest::newRow("baud 1800") << "baud"
                             << "1800"
                             << "baud rate not supported by the line: 1800"
                             << FailureKind::BaudRateRefused;
  // termios has constants for the two rates above but none for 12345; the refusal is the same.
  QTest::newRow("baud 12345") << "baud"
                              << "12345"
                              << "baud rate not supported by the line: 12345"
                              << FailureKind::BaudRateRefused;
  // A missing port has a kind of its own. The rows above expect BaudRateRefused, the rows below
  // FramingRefused, software flow control included.
  QTest::newRow("no port") << "port"
                           << ""
                           << "no port chosen" << FailureKind::NoPort;
  // 9 and the 4 of the next row lie just outside the range at either end.
  QTest::newRow("9 data bits") << "bytesize"
                               << "9"
                               << "invalid data bits: '9' (5 to 8)" << FailureKind::FramingRefused;
  QTest::newRow("4 data bits") << "bytesize"
                               << "4"
                               << "invalid data bits: '4' (5 to 8)" << FailureKind::FramingRefused;
  // A fraction and an out-of-range number share one text here, whereas the baud rate has a text
  // for each case.
  QTest::newRow("1.5 stop bits") << "stopbits"
                                 << "1.5"
                                 << "invalid stop bits: '1.5' (1 to 2)"
                                 << FailureKind::FramingRefused;
  QTest::newRow("no stop bits") << "stopbits"
                                << "0"
                                << "invalid stop bits: '0' (1 to 2)" << FailureKind::FramingRefused;
  QTest::newRow("mark parity") << "parity"
                               << "M"
                               << "invalid parity: 'M' (N, E or O)" << FailureKind::FramingRefused;
  // Case counts: "E" is accepted and "e" is not.
  QTest::newRow("lower-case parity")
      << "parity"
      << "e"
      << "invalid parity: 'e' (N, E or O)" << FailureKind::FramingRefused;
  // The whole text must be the letter; a word that begins with a valid one is refused.
  QTest::newRow("parity word") << "parity"
                               << "None"
                               << "invalid parity: 'None' (N, E or O)"
                               << FailureKind::FramingRefused;
  QTest::newRow("xonxoff word") << "xonxoff"
                                << "on"
                                << "invalid software flow control switch: 'on'"
                                << FailureKind::FramingRefused;
  // An empty switch is an error and does not stand for off.
  QTest::newRow("xonxoff empty") << "xonxoff"
                                 << ""
                                 << "invalid software flow control switch: ''"
                                 << FailureKind::FramingRefused;
}

void TestLineSettings::refused() {
  QFETCH(QString, field);
  QFETCH(QString, text);
  QFETCH(QString, failure);
  QFETCH(FailureKind, reason);
  LineSettingsInput input = valid_input();
  // This map has the port as well, which accepted() leaves out because none of its rows names it.
  const std::map<QString, std::string*> fields = {
      {"baud", &input.baudRate},     {"port", &input.port},     {"bytesize", &input.bytesize},
      {"stopbits", &input.stopbits}, {"parity", &input.parity}, {"xonxoff", &input.xonxoff}};
  *fields.at(field) = text.toStdString();

  const auto checked = check_line_settings(input);
  // QVERIFY leaves the test when it fails, so failure() below is reached only for a refused input.
  QVERIFY(!checked.ok());
  QCOMPARE(QString::fromStdString(checked.failure().text), failure);
  QCOMPARE(checked.failure().kind, reason);
}

// Only the rate of the second input is wrong. Its port and data bits are valid and differ from the
// first input's, so settings taken over field by field would show up as "/dev/b" or 8 in place of
// "/dev/a" and 7.
void TestLineSettings::refused_setting_keeps_the_last_accepted() {
  SerialPort port;
  QVERIFY(port.configure({"9600", "/dev/a", "2", "7", "E", "1"}).ok());
  const Status refused = port.configure({"abc", "/dev/b", "1", "8", "N", "0"});
  QVERIFY(!refused.ok());
  QCOMPARE(port.settings().baudRate, 9600);
  QCOMPARE(port.settings().port, std::string("/dev/a"));
  QCOMPARE(port.settings().dataBits, 7);
}

void TestLineSettings::open_applies_the_settings_to_the_terminal_data() {
  QTest::addColumn<QString>("baud");
  QTest::addColumn<QString>("stopbits");
  QTest::addColumn<QString>("xonxoff");
  // Holds the termios constant, which need not equal the rate in number, because cfgetospeed
  // returns that constant.
  QTest::addColumn<int>("speed");

  QTest::newRow("9600, 2 stop bits, xon/xoff") << "9600"
                                               << "2"
                                               << "1" << int(B9600);
  QTest::newRow("115200, 1 stop bit, no flow control") << "115200"
                                                       << "1"
                                                       << "0" << int(B115200);
  QTest::newRow("4800, xon/xoff from a stored truth value") << "4800"
                                                            << "1"
                                                            << "true" << int(B4800);
}

void TestLineSettings::open_applies_the_settings_to_the_terminal() {
  QFETCH(QString, baud);
  QFETCH(QString, stopbits);
  QFETCH(QString, xonxoff);
  QFETCH(int, speed);
  PseudoTerminal pty;
  QVERIFY(!pty.path().empty());
  SerialPort port;
  QVERIFY(port.configure({baud.toStdString(), pty.path(), stopbits.toStdString(), "8", "N",
                          xonxoff.toStdString()})
              .ok());
  const Status opened = port.open();
  QVERIFY2(opened.ok(), opened.ok() ? "" : opened.failure().text.c_str());
  QVERIFY(port.isOpen());

  // Read by path while the port is still open, so the attributes come from the terminal itself and
  // not from what the port remembers.
  const termios tios = line_attributes(pty.path());
  QCOMPARE(int(cfgetospeed(&tios)), speed);
  // The mask yields the flag's own bit, hence the cast to bool. A set CSTOPB means two stop bits,
  // a clear one means one.
  QCOMPARE(bool(tios.c_cflag & CSTOPB), stopbits == "2");
  // Fits the table's texts: "1" and "true" count as on, "0" as off. A row with "false" would be
  // expected on here.
  const bool flowControl = xonxoff != "0";
  // IXON makes the output obey stop and start characters, IXOFF sends them for the input; the one
  // setting must switch both.
  QCOMPARE(bool(tios.c_iflag & IXON), flowControl);
  QCOMPARE(bool(tios.c_iflag & IXOFF), flowControl);
  QVERIFY(port.close().ok());
}

void TestLineSettings::missing_device_fails_and_the_port_stays_closed() {
  SerialPort port;
  // configure() accepts a path without looking for the device, so its absence shows only in
  // open().
  QVERIFY(port.configure(valid_input("/dev/flowtool-no-such-port")).ok());
  const Status opened = port.open();
  QVERIFY(!opened.ok());
  QCOMPARE(QString::fromStdString(opened.failure().text),
           "could not open port /dev/flowtool-no-such-port: No such file or directory");
  QVERIFY(!port.isOpen());
  QVERIFY(port.context() == nullptr);
}

void TestLineSettings::close_is_safe_twice() {
  // Declared before the port and so destroyed after it; the test ends with the port open.
  PseudoTerminal pty;
  SerialPort port;
  QVERIFY(port.close().ok());  // never opened
  QVERIFY(port.configure(valid_input(pty.path())).ok());
  QVERIFY(port.open().ok());
  // The order of these steps matters, as each starts from the state that the one before left.
  QVERIFY(!port.open().ok());  // already open: refused, still open
  QVERIFY(port.isOpen());
  QVERIFY(port.close().ok());
  QVERIFY(port.close().ok());
  QVERIFY(!port.isOpen());
  QVERIFY(port.open().ok());  // the same object opens again
  QVERIFY(port.isOpen());
}

// A gateway's address: the host, and the Modbus TCP port unless one is given.
void TestLineSettings::tcp_address_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("host");  // empty: refused
  QTest::addColumn<int>("port");

  QTest::newRow("host alone") << "gateway.local"
                              << "gateway.local" << 502;
  QTest::newRow("host and port") << "10.0.0.7:4001"
                                 << "10.0.0.7" << 4001;
  QTest::newRow("IPv6 in brackets with a port") << "[fe80::1]:1502"
                                                << "fe80::1" << 1502;
  QTest::newRow("IPv6 in brackets") << "[::1]"
                                    << "::1" << 502;
  // With several colons and no brackets the last part could be host or port, so the whole text is
  // the host: "fe80::1" gives port 502, not port 1.
  QTest::newRow("IPv6 without brackets has no port") << "fe80::1"
                                                     << "fe80::1" << 502;
  QTest::newRow("empty") << ""
                         << "" << 0;
  QTest::newRow("port alone") << ":502"
                              << "" << 0;
  // A colon promises a port; 502 is filled in only where there is no colon after the host.
  QTest::newRow("empty port") << "gateway:"
                              << "" << 0;
  QTest::newRow("port 0") << "gateway:0"
                          << "" << 0;
  // One above 65535, the highest port; cut to 16 bits it would become 0.
  QTest::newRow("port too large") << "gateway:65536"
                                  << "" << 0;
  QTest::newRow("port not a number") << "gateway:modbus"
                                     << "" << 0;
  QTest::newRow("bracket not closed") << "[::1:502"
                                      << "" << 0;
  // After the closing bracket the accepted rows have either nothing or a colon and a port.
  QTest::newRow("text after the bracket") << "[::1]502"
                                          << "" << 0;
}

void TestLineSettings::tcp_address() {
  QFETCH(QString, text);
  QFETCH(QString, host);
  QFETCH(int, port);
  const auto address = parse_tcp_address(text.toStdString());
  QCOMPARE(address.ok(), !host.isEmpty());
  // A refused address has no value to compare, so the 0 in those rows is never looked at.
  if (!address) return;
  QCOMPARE(QString::fromStdString(address.value().host), host);
  QCOMPARE(address.value().port, port);
}

// Supplies main() with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestLineSettings)
#include "test_line_settings.moc"

// The Update and Connect buttons of the real main window, against the
// simulated meter on a pseudo-terminal.

#include <termios.h>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QtTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/settings_table.h"
#include "connection_checks.h"
#include "console_capture.h"
#include "line_attributes.h"
#include "link/modbus_logger.h"
#include "link/modbus_master.h"
#include "link/serial_port.h"
#include "program_driver.h"
#include "program_session.h"
#include "settings_fixture.h"
#include "sim_meter_process.h"

namespace key = element_key;

namespace {

// A device path that isn't there, so opening it fails with the system's "No such file or
// directory". The "device missing" row builds its expected text from the same constant.
const QString kMissingPort = "/dev/flowtool-no-such-port";

// The whole console output of a connect that worked, in order. Tests compare the full list, so an
// extra, missing or swapped line fails them too.
QStringList connected_lines(const QString& port) {
  return {port + " connection succeeded", "Modbus connected"};
}

// The console output of a disconnect, in order: the master is closed before the serial port. The
// caller passes the name shown in the port box at the press, which may differ from the port being
// closed.
QStringList disconnected_lines(const QString& port) {
  return {"mb close", "serial close", port + " disconnect"};
}

// Matches by prefix because the rest of such a line is not fixed for the test: checksum bytes end
// a traced frame, and the reason follows "Ошибка: ". An empty list gives false.
bool has_line_starting(const QStringList& lines, const QString& start) {
  for (const QString& line : lines)
    if (line.startsWith(start)) return true;
  return false;
}

}  // namespace

// Qt Test calls the private slots in the order declared here. A slot ending in _data supplies the
// rows for the slot of the same name, which then runs once for each row.
class TestConnection : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test function and before each data row. The logger is one object for the
  // whole process, so without the reset a handler left by an earlier test would be counted in the
  // handlerCount() checks.
  void init() { ModbusLogger::get().resetForTest(); }
  void connect_disconnect_connect();
  void refused_baud_rate_then_a_valid_one_data();
  void refused_baud_rate_then_a_valid_one();
  void connection_refused_data();
  void connection_refused();
  void lines_name_the_port_box_value_at_the_press();
  void refresh_while_connected_leaves_the_port_alone();
  void line_settings_reach_the_line_data();
  void line_settings_reach_the_line();
  void failed_master_setup_is_an_error_record();
  void vanished_port_then_disconnect_and_connect_again();
  void late_answer_does_not_outlive_a_disconnect();
};

// Presses the one button three times and follows the master through its life: made by the first
// connect, closed but kept by the disconnect, replaced by the second connect.
void TestConnection::connect_disconnect_connect() {
  // The timeout is stored before the program starts, so the test covers its whole way from the
  // settings to libmodbus: 3 stored must come back as 3,000,000 microseconds.
  ProgramSession session({}, ProgramSession::Line::PortStored, {{setting::kMbtimeout.key, 3}});
  REQUIRE_READY(session);
  Program& program = session.program();
  const QString port = session.meter().portPath();
  ProgramState& state = program.state();
  QCOMPARE(text_of(program, key::kConnectButton), "Подключить");
  QCOMPARE(text_of(program, key::kStatusBar2), "Отключено");
  ConsoleCapture capture;

  press(program, key::kConnectButton);
  QCOMPARE(capture.consoleLines(), connected_lines(port));
  QVERIFY(state.connectstatus());
  QVERIFY(state.link.port().isOpen());
  QVERIFY(state.link.master() && !state.link.master()->isClosed());
  QCOMPARE(state.link.master()->responseTimeout(),
           std::chrono::microseconds(std::chrono::seconds(3)));
  // One handler after the first connect, and still one after the second below: a connect that
  // added a handler each time would give 2 there.
  QCOMPARE(ModbusLogger::get().handlerCount(), 1);
  QCOMPARE(text_of(program, key::kConnectButton), "Disconnect");
  QCOMPARE(text_of(program, key::kStatusBar), "Modbus connected");
  QCOMPARE(text_of(program, key::kStatusBar2), port + " Подключено");
  QCOMPARE(element<QLabel>(program.mainwindow(), key::kStatusBar2)->toolTip(),
           port + " Подключено");
  // Kept to compare identity. It is dereferenced only up to the next connect, which puts another
  // master in its place; after that only the address is used.
  const ModbusMaster* first = state.link.master();

  capture.clear();
  press(program, key::kConnectButton);
  QCOMPARE(capture.consoleLines(), disconnected_lines(port));
  QVERIFY(!state.connectstatus());
  QVERIFY(!state.link.port().isOpen());
  QCOMPARE(state.link.master(), first);  // kept, closed
  QVERIFY(first->isClosed());
  QCOMPARE(text_of(program, key::kConnectButton), "Connect");
  QCOMPARE(text_of(program, key::kStatusBar), "");
  QCOMPARE(text_of(program, key::kStatusBar2), "Отключено");

  capture.clear();
  press(program, key::kConnectButton);
  QCOMPARE(capture.consoleLines(), connected_lines(port));
  QVERIFY(state.link.master() && state.link.master() != first);
  QVERIFY(!state.link.master()->isClosed());
  QCOMPARE(ModbusLogger::get().handlerCount(), 1);
  QCOMPARE(text_of(program, key::kConnectButton), "Disconnect");

  // The new master talks to the meter, with its trace on standard output.
  capture.clear();
  // Reads one register at address 53 from slave 1. This proves that the second master can really
  // use the reopened port, which the button text and flags alone do not show.
  const auto read = state.link.master()->readHoldingRegisters(1, 53, 1);
  QVERIFY2(read.ok(), read.ok() ? "" : read.failure().text.c_str());
  // The frame trace must not count as console output: consoleLines() leaves it out, while lines()
  // below holds it.
  QCOMPARE(capture.consoleLines(), QStringList{});
  // The request up to its checksum: slave 01, function 03, address 0035 (53), count 0001. The
  // answer below repeats slave and function, then gives 02 data bytes for the one register.
  QVERIFY(has_line_starting(capture.lines(), "[01][03][00][35][00][01]"));
  QVERIFY(has_line_starting(capture.lines(), "<01><03><02>"));
}

// The first two rows fail as numbers. The third, 12345, is a valid number but no speed the line
// can be set to, so it gets a different failure text.
void TestConnection::refused_baud_rate_then_a_valid_one_data() {
  QTest::addColumn<QString>("baud");
  QTest::addColumn<QString>("failure");

  QTest::newRow("not a number") << "abc"
                                << "invalid baud rate: 'abc'";
  QTest::newRow("empty") << ""
                         << "invalid baud rate: ''";
  QTest::newRow("not a line rate") << "12345"
                                   << "baud rate not supported by the line: 12345";
}

// The refused speed is typed into the box, not stored, so the test also shows that the box's text
// at the press is what counts. The second half checks that a refusal leaves nothing behind that
// stops the next connect.
void TestConnection::refused_baud_rate_then_a_valid_one() {
  QFETCH(QString, baud);
  QFETCH(QString, failure);
  ProgramSession session({}, ProgramSession::Line::PortStored);
  REQUIRE_READY(session);
  Program& program = session.program();
  const QString port = session.meter().portPath();
  ProgramState& state = program.state();
  ConsoleCapture capture;

  type_into(program, key::kBaudBox, baud);
  press(program, key::kConnectButton);
  expect_connection_refused(program, capture.consoleLines(), port, failure);
  // A failed check inside the helper returns only from the helper. Without this line the test
  // would run on and report follow-up failures that hide the first.
  if (QTest::currentTestFailed()) return;
  QCOMPARE(text_of(program, key::kStatusBar),
           QString("Не подключено: скорость «%1» не принята").arg(baud));
  // The status bar has only the short message; its tooltip adds the reason and the advice. Passing
  // both texts to one arg() call fills %1 and %2 in a single pass, so a percent sign in the typed
  // text could not be taken for a placeholder.
  QCOMPARE(element<QLabel>(program.mainwindow(), key::kStatusBar)->toolTip(),
           QString("Не подключено: скорость «%1» не принята (%2); выберите скорость из списка")
               .arg(baud, failure));

  capture.clear();
  type_into(program, key::kBaudBox, "57600");
  press(program, key::kConnectButton);
  QCOMPARE(capture.consoleLines(), connected_lines(port));
  QCOMPARE(state.link.port().settings().baudRate, 57600);
  // settings() tells what the program asked for; the termios read back by path tells what the
  // terminal was really given.
  const termios tios = line_attributes(port.toStdString());
  // cfgetospeed() returns a termios constant, so the comparison is with B57600 and not with the
  // number 57600.
  QCOMPARE(int(cfgetospeed(&tios)), int(B57600));
}

// Each row spoils one thing: the port is missing or not chosen, or one line setting is out of
// range while the port itself is good. The failure text must name the rejected value.
void TestConnection::connection_refused_data() {
  QTest::addColumn<QVariantMap>("stored");
  QTest::addColumn<bool>("onMeter");  // the port box shows the meter's port
  QTest::addColumn<QString>("failure");

  QTest::newRow("device missing") << QVariantMap{{setting::kComport.key, kMissingPort}} << false
                                  << "could not open port " + kMissingPort +
                                         ": No such file or directory";
  QTest::newRow("no port") << QVariantMap{} << false << "no port chosen";
  QTest::newRow("9 data bits") << QVariantMap{{setting::kSerbytesize.key, 9}} << true
                               << "invalid data bits: '9' (5 to 8)";
  QTest::newRow("mark parity") << QVariantMap{{setting::kSerparity.key, "M"}} << true
                               << "invalid parity: 'M' (N, E or O)";
  QTest::newRow("3 stop bits") << QVariantMap{{setting::kSerstopbits.key, 3}} << true
                               << "invalid stop bits: '3' (1 to 2)";
  // A word is refused here, whereas 1 and true are accepted for the same setting in
  // line_settings_reach_the_line_data.
  QTest::newRow("flow control word") << QVariantMap{{setting::kSerxonxoff.key, "on"}} << true
                                     << "invalid software flow control switch: 'on'";
}

// The meter and program are set up by hand because the stored port depends on the row. The
// settings must be stored before startUp(), which fills the port box.
void TestConnection::connection_refused() {
  QFETCH(QVariantMap, stored);
  QFETCH(bool, onMeter);
  QFETCH(QString, failure);
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  if (onMeter) stored[setting::kComport.key] = meter.portPath();
  store_settings(stored);
  Program program;
  program.startUp();
  // Taken from the box and not from the meter, since in the first two rows the box does not show
  // the meter's port.
  const QString port = text_of(program, key::kPortBox);
  ConsoleCapture capture;

  press(program, key::kConnectButton);
  expect_connection_refused(program, capture.consoleLines(), port, failure);
  if (QTest::currentTestFailed()) return;
  // The refusal must come before anything is sent, so the meter has seen no request.
  QCOMPARE(meter.requests(), QStringList{});
}

// After another name is picked while connected, the disconnect lines name
// it, while the port that is closed is the one that was opened.
void TestConnection::lines_name_the_port_box_value_at_the_press() {
  ProgramSession session({}, ProgramSession::Line::PortStored);
  REQUIRE_READY(session);
  Program& program = session.program();
  const QString port = session.meter().portPath();
  ProgramState& state = program.state();
  ConsoleCapture capture;

  press(program, key::kConnectButton);
  QCOMPARE(capture.consoleLines(), connected_lines(port));
  choose_port(program, "/dev/ttyS7");

  capture.clear();
  press(program, key::kConnectButton);
  QCOMPARE(capture.consoleLines(), disconnected_lines("/dev/ttyS7"));
  QVERIFY(!state.link.port().isOpen());
  // The port's own settings still hold the name it was opened with, although the box and the
  // console lines say /dev/ttyS7.
  QCOMPARE(state.link.port().settings().port, port.toStdString());
  QCOMPARE(text_of(program, key::kStatusBar2), "Отключено");

  capture.clear();
  // A connect opens whatever the box shows, so the meter's port has to be chosen again first.
  choose_port(program, port);
  press(program, key::kConnectButton);
  QCOMPARE(capture.consoleLines(), connected_lines(port));
  QCOMPARE(text_of(program, key::kStatusBar2), port + " Подключено");
}

// Register 53 is given the value 4242 so that the read at the end proves the link still works
// after the refresh, beyond the flags and the master being unchanged.
void TestConnection::refresh_while_connected_leaves_the_port_alone() {
  ProgramSession session(QStringList{"--set", "53=4242"}, ProgramSession::Line::PortStored);
  REQUIRE_READY(session);
  Program& program = session.program();
  const QString port = session.meter().portPath();
  ProgramState& state = program.state();
  press(program, key::kConnectButton);
  QVERIFY(state.connectstatus());
  const ModbusMaster* master = state.link.master();
  ConsoleCapture capture;

  press(program, key::kUpdateButton);
  QCOMPARE(capture.consoleLines(), QStringList{"update port"});
  QCOMPARE(text_of(program, key::kPortBox), port);
  QVERIFY(state.link.port().isOpen());
  QCOMPARE(state.link.master(), master);
  QVERIFY(!state.link.master()->isClosed());
  QVERIFY(state.connectstatus());
  QCOMPARE(text_of(program, key::kConnectButton), "Disconnect");
  const auto read = state.link.master()->readHoldingRegisters(1, 53, 1);
  QVERIFY2(read.ok(), read.ok() ? "" : read.failure().text.c_str());
  QCOMPARE(read.value(), std::vector<std::uint16_t>{4242});
}

// The speeds are termios constants, compared directly with what the terminal reports. The
// "defaults" row stores nothing but the port and so pins the program's own defaults: 19200, 8 data
// bits, no parity, one stop bit, no flow control.
void TestConnection::line_settings_reach_the_line_data() {
  QTest::addColumn<QVariantMap>("stored");
  QTest::addColumn<int>("speed");
  QTest::addColumn<bool>("twoStopBits");
  QTest::addColumn<bool>("flowControl");
  QTest::addColumn<int>("dataBits");
  QTest::addColumn<QString>("parity");

  QTest::newRow("defaults") << QVariantMap{} << int(B19200) << false << false << 8 << "N";
  // Every setting differs from its default, so one that is not passed on shows up here.
  QTest::newRow("4800 7E2 xon/xoff") << QVariantMap{{setting::kBaudRate.key, "4800"},
                                                    {setting::kSerstopbits.key, 2},
                                                    {setting::kSerbytesize.key, 7},
                                                    {setting::kSerparity.key, "E"},
                                                    {setting::kSerxonxoff.key, 1}}
                                     << int(B4800) << true << true << 7 << "E";
  QTest::newRow("115200 5O1, xon/xoff stored as a truth value")
      << QVariantMap{{setting::kBaudRate.key, "115200"},
                     {setting::kSerbytesize.key, 5},
                     {setting::kSerparity.key, "O"},
                     {setting::kSerxonxoff.key, true}}
      << int(B115200) << false << true << 5 << "O";
}

void TestConnection::line_settings_reach_the_line() {
  QFETCH(QVariantMap, stored);
  QFETCH(int, speed);
  QFETCH(bool, twoStopBits);
  QFETCH(bool, flowControl);
  QFETCH(int, dataBits);
  QFETCH(QString, parity);
  ProgramSession session({}, ProgramSession::Line::PortStored, stored);
  REQUIRE_READY(session);
  Program& program = session.program();
  SimMeterProcess& meter = session.meter();
  ConsoleCapture capture;

  press(program, key::kConnectButton);
  QCOMPARE(capture.consoleLines(), connected_lines(meter.portPath()));
  const termios tios = line_attributes(meter.portPath().toStdString());
  QCOMPARE(int(cfgetospeed(&tios)), speed);
  QCOMPARE(int(cfgetispeed(&tios)), speed);
  QCOMPARE(bool(tios.c_cflag & CSTOPB), twoStopBits);
  // The one stored switch has to set both directions: IXON for output and IXOFF for input.
  QCOMPARE(bool(tios.c_iflag & IXON), flowControl);
  QCOMPARE(bool(tios.c_iflag & IXOFF), flowControl);
  // A pseudo-terminal always reports 8 data bits and no parity, so these two
  // are checked where they were handed to libmodbus.
  const LineSettings& settings = program.state().link.port().settings();
  QCOMPARE(settings.dataBits, dataBits);
  QCOMPARE(QString(QChar(settings.parity)), parity);
}

// A timeout that libmodbus refuses fails the master's set-up after the master
// was made: the error record goes through the logger, the port stays open,
// and the master that was made is the one the disconnect closes.
void TestConnection::failed_master_setup_is_an_error_record() {
  ProgramSession session({}, ProgramSession::Line::PortStored);
  REQUIRE_READY(session);
  Program& program = session.program();
  const QString port = session.meter().portPath();
  ProgramState& state = program.state();
  // Set to zero in the running program, after the settings were read. libmodbus rejects a response
  // timeout of zero with EINVAL, whose text is the "Invalid argument" expected below.
  state.settings.mbtimeout = 0;
  ConsoleCapture capture;

  press(program, key::kConnectButton);
  QCOMPARE(capture.consoleLines(),
           (QStringList{port + " connection succeeded", "Invalid argument- Code=0"}));
  // The program counts as connected in spite of the error, so the next press is a disconnect.
  // "Modbus connected" appears neither on the console nor in the status bar.
  QVERIFY(state.connectstatus());
  QVERIFY(state.link.port().isOpen());
  QVERIFY(state.link.master());
  QCOMPARE(text_of(program, key::kStatusBar), "");
  QCOMPARE(text_of(program, key::kConnectButton), "Disconnect");

  capture.clear();
  press(program, key::kConnectButton);
  QCOMPARE(capture.consoleLines(), disconnected_lines(port));
  QVERIFY(state.link.master()->isClosed());
}

// The meter hangs up while connected: each following request fails at once
// with one line that says the port is gone, the disconnect still writes its
// lines, and once a meter is back on the same path the connection works
// again.
void TestConnection::vanished_port_then_disconnect_and_connect_again() {
  auto meter = std::make_unique<SimMeterProcess>(QStringList{"--hangup", "0"});
  QVERIFY2(meter->isRunning(), qPrintable(meter->errorString()));
  const QString port = meter->portPath();
  store_settings({{setting::kComport.key, port}, {setting::kMbtimeout.key, 5}});
  Program program;
  program.startUp();
  press(program, key::kConnectButton);
  // Started after the connect, so that the two lines counted below can come only from the two
  // reads.
  ConsoleCapture capture;

  press(program, key::kReadKqButton);
  // The second read must meet a port that is already gone, so the test waits for the meter process
  // to end before pressing again.
  QVERIFY(meter->waitForExit(3000));
  press(program, key::kReadKfButton);
  const QStringList gone = capture.consoleLines();
  // One line for each press: neither read may stay silent or report twice.
  QCOMPARE(gone.size(), 2);
  for (const QString& line : gone)
    QVERIFY2(line.startsWith("Ошибка: the port " + port + " is gone"), qPrintable(line));

  capture.clear();
  press(program, key::kConnectButton);
  QCOMPARE(capture.consoleLines(), disconnected_lines(port));

  // A new meter on the same path.
  SimMeterProcess back({"--set", "28=5700"});
  QVERIFY2(back.isRunning(), qPrintable(back.errorString()));
  // The port path is a symbolic link to the pseudo-terminal. The old link has to go first because
  // QFile::link() does not overwrite. The new one points at the terminal itself and not at the
  // second meter's link.
  QFile::remove(port);
  QVERIFY(QFile::link(QFileInfo(back.portPath()).symLinkTarget(), port));
  capture.clear();
  press(program, key::kConnectButton);
  press(program, key::kReadKqButton);
  // The console shows the raw register, 5700, while the field shows it scaled: 5700 / 10000 =
  // 0.57.
  QCOMPARE(capture.consoleLines(), connected_lines(port) + QStringList{"[5700]"});
  QCOMPARE(text_of(program, key::kKqField), "0.57");
}

// The Kf read times out and the meter answers it late. Disconnect and Connect
// at once: the Kq read that follows must show Kq, not the late Kf answer of
// the same length.
void TestConnection::late_answer_does_not_outlive_a_disconnect() {
  // The delay on register 31 outlasts the stored timeout of 1, so the Kf read gives up first. The
  // two registers hold different values so that a stale answer is recognisable: it would print
  // [10000] where [5700] is expected.
  SimMeterProcess meter({"--late", "1500@31", "--set", "28=5700", "--set", "31=10000"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const QString port = meter.portPath();
  store_settings({{setting::kComport.key, port}, {setting::kMbtimeout.key, 1}});
  Program program;
  program.startUp();
  press(program, key::kConnectButton);
  ConsoleCapture capture;

  press(program, key::kReadKfButton);
  QVERIFY2(has_line_starting(capture.consoleLines(), "Ошибка: "),
           qPrintable(capture.consoleLines().join('\n')));
  // Disconnect, then connect, with no pause between them: the late answer is still to come when
  // the port is opened again.
  press(program, key::kConnectButton);
  press(program, key::kConnectButton);
  capture.clear();
  press(program, key::kReadKqButton);
  QCOMPARE(capture.consoleLines(), QStringList{"[5700]"});
  QCOMPARE(text_of(program, key::kKqField), "0.57");
}

// The tests build real widgets, so they need the application object that QTEST_MAIN creates before
// running them.
QTEST_MAIN(TestConnection)
#include "test_connection.moc"

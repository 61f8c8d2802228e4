// The command-line grammar of flowtool-cli: what each command line means,
// and the usage errors, each one line naming the option or value.

#include <QtTest>
#include <algorithm>

#include "cli/invocation.h"
#include "documented_registers.h"

namespace {

// Splits on spaces alone, so a tab, a line end or an escape byte stays inside its word and reaches
// the parser. The last rows of usage_errors_data depend on that. Runs of spaces make no empty
// words, and there is no quoting, so an argument holding a space cannot be written here.
std::vector<std::string> words(const QString& line) {
  std::vector<std::string> list;
  for (const QString& word : line.split(' ', Qt::SkipEmptyParts))
    list.push_back(word.toStdString());
  return list;
}

// For lines that must be accepted. A refusal ends the whole test program through qFatal, with the
// parser's text, because a helper that returns a value cannot use the QtTest macros, which return
// void. Lines meant to be refused call parse_invocation directly, as usage_errors does.
Invocation parsed(const QString& line) {
  const auto invocation = parse_invocation(words(line));
  if (!invocation) qFatal("refused: %s", invocation.failure().text.c_str());
  return invocation.value();
}

}  // namespace

// QtTest runs the private slots in declaration order, each as a test. A slot whose name ends in
// _data is not a test itself: it fills the table for the slot of the same name without the suffix,
// which then runs once per row. Renaming one of a pair breaks that link.
class TestCliGrammar : public QObject {
  Q_OBJECT

 private slots:
  void line_options_anywhere_and_defaults();
  void command_arguments();
  void scan_and_poll_arguments();
  void raw_register_arguments();
  void raw_values_as_each_format_data();
  void raw_values_as_each_format();
  void help_wins_and_names_the_command();
  void usage_errors_data();
  void usage_errors();
};

// Line options may stand on either side of the command, and a value may follow its option as the
// next word or after an equals sign. The first line leaves out all but the port, to pin the
// defaults.
void TestCliGrammar::line_options_anywhere_and_defaults() {
  const Invocation defaults = parsed("--port /dev/ttyUSB0 info");
  QCOMPARE(defaults.command, Command::Info);
  QCOMPARE(defaults.line.baud, 19200);
  QCOMPARE(defaults.line.slave, 1);
  QCOMPARE(defaults.line.timeout, std::chrono::seconds(1));
  QCOMPARE(defaults.line.writeEnableCode, documented::kWriteEnableCode);
  // Counts the bits on the wire for one byte, start and stop bits included: 8N1, for example,
  // gives 1 + 8 + 0 + 1 = 10.
  QCOMPARE(defaults.line.bitsPerByte(), 10);

  const Invocation after = parsed(
      "info --port=/dev/ttyS1 --baud 9600 --framing 7e2 --slave 247 --timeout 0.2 "
      "--write-enable 1234 --json --trace");
  QCOMPARE(after.line.port, std::string("/dev/ttyS1"));
  QCOMPARE(after.line.baud, 9600);
  QCOMPARE(after.line.dataBits, 7);
  // The parity letter was typed in lower case, as 7e2, and is stored in upper case.
  QCOMPARE(after.line.parity, 'E');
  QCOMPARE(after.line.stopBits, 2);
  QCOMPARE(after.line.slave, 247);
  QCOMPARE(after.line.timeout, std::chrono::milliseconds(200));
  // The timeout is kept twice: as a duration, where 0.2 seconds becomes 200 ms, and as the text
  // that was typed.
  QCOMPARE(after.line.timeoutText, std::string("0.2"));
  QCOMPARE(after.line.writeEnableCode, std::uint16_t{1234});
  QVERIFY(after.json && after.trace);

  const Invocation tcp = parsed("--tcp 10.0.0.5 read");
  QVERIFY(tcp.line.overTcp());
  // No port was given, so the usual Modbus TCP port is filled in. In the next line the brackets
  // keep the colons of an IPv6 address apart from the colon before the port.
  QCOMPARE(tcp.line.tcp->port, 502);
  QCOMPARE(parsed("--tcp [::1]:1502 read").line.tcp->port, 1502);

  // RTU over TCP: a scan then makes one pass, as over Modbus TCP.
  const Invocation rtuTcp = parsed("--rtu-tcp 10.0.0.7:4001 scan");
  // overTcp() means Modbus TCP alone, while overNetwork() also covers RTU over TCP. Code that
  // picks the framing and code that asks whether a serial port is in use therefore need different
  // tests.
  QVERIFY(rtuTcp.line.overNetwork() && !rtuTcp.line.overTcp());
  QCOMPARE(rtuTcp.line.rtuTcp->host, std::string("10.0.0.7"));
  QCOMPARE(rtuTcp.line.rtuTcp->port, 4001);
  QVERIFY(rtuTcp.scan.bauds.empty());

  QCOMPARE(parsed("--port p read").line.rs485.mode, Rs485Mode::Off);
  // The delay stays an empty optional when it is not given, which keeps "not set" distinct from an
  // explicit 0.
  QVERIFY(!parsed("--port p --rs485 rts-up read").line.rs485.rtsDelay);
  const Invocation rs485 = parsed("--port p --rs485 rts-down --rts-delay 250 read");
  QCOMPARE(rs485.line.rs485.mode, Rs485Mode::RtsDown);
  // The delay is in microseconds, the unit named in the error for a value outside 0 to 100000.
  QCOMPARE(rs485.line.rs485.rtsDelay, std::optional<int>(250));
  QCOMPARE(parsed("--port p --rs485 kernel read").line.rs485.mode, Rs485Mode::Kernel);

  QCOMPARE(parsed("ports").command, Command::Ports);  // needs no line
}

void TestCliGrammar::command_arguments() {
  const Invocation all = parsed("--port p read");
  // With no names, read asks for all seven quantities, in a fixed order from flow to field type.
  // With names, it keeps the order typed: dn comes before flow below, though flow leads the full
  // list.
  QCOMPARE(all.quantities.size(), std::size_t{7});
  QCOMPARE(all.quantities.front(), Quantity::Flow);
  QCOMPARE(all.quantities.back(), Quantity::FieldType);
  QCOMPARE(parsed("--port p read dn flow").quantities,
           (std::vector<Quantity>{Quantity::Dn, Quantity::Flow}));

  const Invocation kq = parsed("--port p write kq 0.57");
  QCOMPARE(kq.write.parameter, Parameter::Kq);
  // The value is already the register content when parsing ends: kq is scaled by 10000, so 0.57
  // becomes 5700.
  QCOMPARE(kq.write.value, std::uint16_t{5700});
  // DN is stored as a code and not as the diameter: 100 becomes 14. A size without a code, such as
  // 99, is a usage error.
  QCOMPARE(parsed("--port p write dn 100").write.value, std::uint16_t{14});
  // The stored field type counts from zero, so Type2 gives 1 and type3 gives 2. The two spellings
  // also show that the case of the first letter does not matter.
  QCOMPARE(parsed("--port p write field-type Type2").write.value, std::uint16_t{1});
  QCOMPARE(parsed("--port p write field-type type3").write.value, std::uint16_t{2});

  QCOMPARE(parsed("--port p snapshot -o s.json").outputFile, std::string("s.json"));
  QCOMPARE(parsed("--port p diff s.json").snapshotFile, std::string("s.json"));
  // Here --force comes before the command it belongs to, so whether it applies can be judged only
  // once the command is known.
  QVERIFY(parsed("--port p --force snapshot -o s.json").force);
  QVERIFY(parsed("--port p diff s.json --force").force);
  const Invocation restore = parsed("restore s.json --dry-run --force --port p");
  QVERIFY(restore.dryRun && restore.force);
  QCOMPARE(restore.snapshotFile, std::string("s.json"));

  const Invocation report = parsed(
      "--port p report --as-found s.json --duration 5 --technician T --site S --notes N "
      "--lang ru -o r.pdf");
  QCOMPARE(report.outputFile, std::string("r.pdf"));
  QCOMPARE(report.report.asFoundFile, std::string("s.json"));
  QCOMPARE(report.report.seconds, 5);
  // Joining the three texts checks them in one comparison; since the letters differ, two swapped
  // fields would give another string, such as "STN".
  QCOMPARE(report.report.technician + report.report.site + report.report.notes, std::string("TSN"));
  QVERIFY(report.report.language == ReportLanguage::Russian);
  QVERIFY(parsed("--port p report -o r.pdf").report.language == ReportLanguage::English);
}

void TestCliGrammar::scan_and_poll_arguments() {
  const Invocation scan = parsed("--port p scan");
  // Without --slaves the scan covers the whole range of 1 to 247 that --slave accepts.
  QCOMPARE(scan.scan.slaves.size(), std::size_t{247});
  QCOMPARE(scan.scan.bauds, (std::vector<int>{4800, 9600, 19200, 57600, 115200}));
  QCOMPARE(scan.scan.probeTimeout, std::chrono::milliseconds(100));
  QVERIFY(!scan.scan.first);
  const Invocation some =
      parsed("--port p scan --slaves 20-22,3 --bauds 19200,9600 --probe-timeout 50 --first");
  // Slave addresses come out expanded and in ascending order: 20-22,3 becomes 3, 20, 21, 22. Baud
  // rates keep the order typed, so the user decides which rate is tried first.
  QCOMPARE(some.scan.slaves, (std::vector<int>{3, 20, 21, 22}));
  QCOMPARE(some.scan.bauds, (std::vector<int>{19200, 9600}));
  QCOMPARE(some.scan.probeTimeout, std::chrono::milliseconds(50));
  QVERIFY(some.scan.first);
  // Over Modbus TCP there is no baud rate to search, so the list is empty instead of holding the
  // five serial defaults.
  QVERIFY(parsed("--tcp h scan").scan.bauds.empty());

  const Invocation poll = parsed("--port p poll");
  QCOMPARE(poll.poll.interval, std::chrono::seconds(1));
  // An empty count means that none was given. Zero cannot stand for that, because --count 0 is
  // refused as a usage error.
  QVERIFY(!poll.poll.count);
  const Invocation counted = parsed("--port p poll --interval 0 --count 5 --csv");
  // An interval of zero is valid, unlike a --timeout of zero, which is out of range.
  QCOMPARE(counted.poll.interval, std::chrono::microseconds(0));
  QCOMPARE(*counted.poll.count, 5L);
  QVERIFY(counted.poll.csv);
  // A fraction needs no digit before the point: .25 seconds is 250 ms.
  QCOMPARE(parsed("--port p poll --interval .25").poll.interval, std::chrono::milliseconds(250));
  QVERIFY(!poll.poll.reconnect && !poll.poll.localTime && !poll.poll.decimalComma);
  QCOMPARE(poll.poll.separator, ',');

  const Invocation logged =
      parsed("--port p poll --csv --output log.csv --decimal-comma --local-time --reconnect");
  QCOMPARE(logged.poll.outputFile, std::string("log.csv"));
  QVERIFY(logged.poll.decimalComma && logged.poll.localTime && logged.poll.reconnect);
  QCOMPARE(logged.poll.separator, ';');  // the decimal comma's default
  // The separator is given by the word "tab", and an explicit choice wins over the semicolon that
  // --decimal-comma would otherwise bring.
  QCOMPARE(parsed("--port p poll --csv --separator tab --decimal-comma").poll.separator, '\t');
  QCOMPARE(parsed("--port p poll --csv --separator ;").poll.separator, ';');
  QVERIFY(parsed("--port p poll --decimal-comma").poll.decimalComma);  // text rows too
}

void TestCliGrammar::raw_register_arguments() {
  const Invocation one = parsed("--port p raw-read 28");
  QCOMPARE(one.command, Command::RawRead);
  QCOMPARE(one.raw.address, 28);
  QCOMPARE(one.raw.count, 1);
  QCOMPARE(one.raw.format, RawFormat::U16);
  const Invocation floats = parsed("--port p raw-read 0x1010 2 --as float");
  // Addresses may be decimal or hexadecimal: 0x1010 is 4112.
  QCOMPARE(floats.raw.address, 4112);
  // The count is in values and not in registers: two floats take four registers. The s32 line
  // below sits at the limit, as 62 values take 124 registers and 63 would take 126, past the 125
  // that one Modbus read allows.
  QCOMPARE(floats.raw.count, 2);
  QCOMPARE(floats.raw.format, RawFormat::Float);
  QCOMPARE(parsed("--port p raw-read 0 62 --as s32").raw.count, 62);  // 124 registers

  // raw-write is refused unless --write-enable is given on the line, so both accepted raw-write
  // lines here carry it.
  const Invocation write = parsed("--port p --write-enable 42330 raw-write 28 0x1644 --unlock");
  QCOMPARE(write.command, Command::RawWrite);
  QCOMPARE(write.raw.address, 28);
  QCOMPARE(write.raw.value, std::uint16_t{0x1644});
  QVERIFY(write.raw.unlock);
  QVERIFY(!parsed("--port p --write-enable 1 raw-write 28 5").raw.unlock);
}

// The register words are int columns because the literals in the rows are int; the test narrows
// them to 16 bits. QFETCH must name the same type as the column.
void TestCliGrammar::raw_values_as_each_format_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<int>("high");
  QTest::addColumn<int>("low");
  QTest::addColumn<QString>("text");

  // One-register formats use the first word alone, and the second is filled with 0. As s16, 65535
  // is read as two's complement: 65535 - 65536 = -1.
  QTest::newRow("u16") << "u16" << 65535 << 0 << "65535";
  QTest::newRow("s16") << "s16" << 65535 << 0 << "-1";
  QTest::newRow("hex") << "hex" << 0x41C8 << 0 << "0x41C8";
  // The first register holds the high half: 1 * 65536 + 2 = 65538. With the words swapped the
  // result would be 131073.
  QTest::newRow("u32 first word high") << "u32" << 1 << 2 << "65538";
  QTest::newRow("s32") << "s32" << 0xFFFF << 0xFFFE << "-2";
  // 16712 is 0x4148, so the bits are 0x41480000: exponent 130 - 127 = 3 and mantissa 1.5625, which
  // gives 8 * 1.5625 = 12.5.
  QTest::newRow("float 12.5") << "float" << 16712 << 0 << "12.5";
  // 0x3DCCCCCD is the float nearest to 0.1 and not exactly 0.1. The text has to be the short form,
  // not the longer decimal expansion of the stored bits.
  QTest::newRow("float 0.1 reads back") << "float" << 0x3DCC << 0xCCCD << "0.1";
}

void TestCliGrammar::raw_values_as_each_format() {
  QFETCH(QString, format);
  QFETCH(int, high);
  QFETCH(int, low);
  QFETCH(QString, text);
  const auto named = raw_format_named(format.toStdString());
  // QVERIFY leaves the slot when the name is unknown, so the dereference below is reached only
  // with a format present.
  QVERIFY(named);
  // Two words are passed whatever the format, so that a two-register format has its second word to
  // read. Inside this slot the array hides the words() helper.
  const std::uint16_t words[2] = {static_cast<std::uint16_t>(high),
                                  static_cast<std::uint16_t>(low)};
  QCOMPARE(QString::fromStdString(raw_value_text(*named, words)), text);
}

// Help is accepted on lines that would otherwise be refused: write lacks its name and value, no
// line is given, and slave 999 is out of range even though it comes before -h. The command is
// still recorded, so help can be given for that command.
void TestCliGrammar::help_wins_and_names_the_command() {
  const Invocation program = parsed("--help");
  QVERIFY(program.help);
  QCOMPARE(program.command, Command::None);
  const Invocation write = parsed("write --help");
  QVERIFY(write.help);
  QCOMPARE(write.command, Command::Write);
  QVERIFY(parsed("--slave 999 scan -h").help);
  QVERIFY(parsed("--version").version);
}

// Each message is the expected start of the error and not its full text, because usage_errors
// compares with startsWith. Rows that end early, such as "--framing: '9N1' is not", leave the rest
// of the wording free.
void TestCliGrammar::usage_errors_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<QString>("message");

  QTest::newRow("no command") << "--port p"
                              << "no command given";
  QTest::newRow("unknown command") << "--port p fetch"
                                   << "unknown command 'fetch'";
  QTest::newRow("unknown option") << "--port p info --colour"
                                  << "unknown option '--colour'";
  QTest::newRow("missing value") << "info --port"
                                 << "--port needs a value";
  QTest::newRow("no line") << "info"
                           << "info needs --port PATH, --tcp HOST[:PORT] or --rtu-tcp HOST[:PORT]";
  QTest::newRow("port and tcp") << "--port p --tcp h info"
                                << "--port and --tcp exclude each other";
  QTest::newRow("baud over tcp") << "--tcp h --baud 9600 info"
                                 << "--baud does not apply to --tcp";
  QTest::newRow("framing over tcp") << "--tcp h --framing 8N1 info"
                                    << "--framing does not apply to --tcp";
  QTest::newRow("port and rtu-tcp") << "--port p --rtu-tcp h info"
                                    << "--port and --rtu-tcp exclude each other";
  QTest::newRow("tcp and rtu-tcp") << "--tcp h --rtu-tcp h info"
                                   << "--tcp and --rtu-tcp exclude each other";
  QTest::newRow("baud over rtu-tcp")
      << "--rtu-tcp h --baud 9600 info"
      << "--baud does not apply to --rtu-tcp; the device server sets its serial line";
  QTest::newRow("bauds over rtu-tcp")
      << "--rtu-tcp h scan --bauds 9600"
      << "--bauds does not apply to --rtu-tcp; the device server sets its serial line";
  // The option's name is put before the address error, so the same fault reads "--tcp:" or
  // "--rtu-tcp:" depending on where it was typed. This row and the 70000 row lie on either side of
  // the valid range of ports.
  QTest::newRow("bad rtu-tcp port") << "--rtu-tcp h:0 info"
                                    << "--rtu-tcp: invalid TCP port: '0' (1 to 65535)";
  QTest::newRow("rs485 over a network") << "--rtu-tcp h --rs485 kernel info"
                                        << "--rs485 applies only to a serial port (--port)";
  QTest::newRow("rts delay over a network") << "--tcp h --rts-delay 10 info"
                                            << "--rts-delay applies only to a serial port (--port)";
  QTest::newRow("unknown rs485 mode") << "--port p --rs485 auto info"
                                      << "--rs485: 'auto' is not off, kernel, rts-up or rts-down";
  // In kernel mode the delay has no use, so it is refused instead of being ignored without a word.
  QTest::newRow("rts delay without rts")
      << "--port p --rs485 kernel --rts-delay 10 info"
      << "--rts-delay applies only to --rs485 rts-up or rts-down";
  // One above the highest delay allowed, which pins the upper bound exactly.
  QTest::newRow("rts delay too long")
      << "--port p --rs485 rts-up --rts-delay 100001 info"
      << "--rts-delay: invalid RTS delay: '100001' (0 to 100000 microseconds)";
  QTest::newRow("rts delay not a number")
      << "--port p --rs485 rts-up --rts-delay 1ms info"
      << "--rts-delay: invalid RTS delay: '1ms' (0 to 100000 microseconds)";
  QTest::newRow("bad tcp port") << "--tcp h:70000 info"
                                << "--tcp: invalid TCP port: '70000' (1 to 65535)";
  QTest::newRow("baud libmodbus cannot set")
      << "--port p --baud 12345 info"
      << "--baud: baud rate not supported by the line: 12345";
  QTest::newRow("framing") << "--port p --framing 9N1 info"
                           << "--framing: '9N1' is not";
  QTest::newRow("parity") << "--port p --framing 8X1 info"
                          << "--framing: '8X1' is not";
  // Address 0 is the Modbus broadcast address, which no slave answers. With 248 below, it pins
  // both ends of the range 1 to 247.
  QTest::newRow("slave 0") << "--port p --slave 0 info"
                           << "--slave: '0' is not a number from 1 to 247";
  QTest::newRow("slave 248") << "--port p --slave 248 info"
                             << "--slave: '248' is not";
  QTest::newRow("timeout word") << "--port p --timeout fast info"
                                << "--timeout: 'fast' is not";
  // Zero is a number but not a usable timeout, so its wording differs from that for "fast". The
  // exponent form in the next row is refused as text, though it would be a valid number elsewhere.
  QTest::newRow("timeout zero") << "--port p --timeout 0 info"
                                << "--timeout: '0' is out of range";
  QTest::newRow("timeout exponent") << "--port p --timeout 1e-1 info"
                                    << "--timeout: '1e-1' is not";
  // Other errors quote the bad value, but this one must leave it out, since it may be a mistyped
  // write-enable code. The last check in usage_errors looks for 99999 in the text, so no other row
  // should use that number.
  QTest::newRow("write-enable not echoed")
      << "--port p --write-enable 99999 info"
      << "--write-enable: the code is not a number from 0 to 65535";
  QTest::newRow("read name") << "--port p read flow pressure"
                             << "read: unknown name 'pressure'";
  QTest::newRow("write no value") << "--port p write kq"
                                  << "write needs a name and a value";
  QTest::newRow("write measurement") << "--port p write flow 1"
                                     << "write: 'flow' is not kq";
  // Scaled by 10000, 6 would be 60000 and would still fit in 16 bits, so the limit comes from kq
  // itself and not from the register width.
  QTest::newRow("write kq range") << "--port p write kq 6"
                                  << "write kq: '6' is out of range";
  // The leading minus must not turn the value into an option: -1 is taken as the argument of write
  // and fails on its range.
  QTest::newRow("write kq negative") << "--port p write kq -1"
                                     << "write kq: '-1' is out of range";
  QTest::newRow("write kq text") << "--port p write kq abc"
                                 << "write kq:";
  QTest::newRow("write dn table") << "--port p write dn 99"
                                  << "write dn: DN '99' is not in the table";
  QTest::newRow("write field type") << "--port p write field-type Type4"
                                    << "write field-type: field type 'Type4' is not one of";
  QTest::newRow("extra argument") << "--port p info now"
                                  << "unexpected argument 'now'";
  QTest::newRow("diff no file") << "--port p diff"
                                << "diff needs a snapshot file";
  QTest::newRow("option of another command") << "--port p read --first"
                                             << "--first applies only to scan";
  QTest::newRow("report without a file") << "--port p report"
                                         << "report needs -o FILE.pdf";
  QTest::newRow("report to standard output") << "--port p report -o -"
                                             << "report needs -o FILE.pdf";
  QTest::newRow("-o on a read") << "--port p read -o x"
                                << "-o applies only to snapshot and report";
  QTest::newRow("report run too short") << "--port p report --duration 0 -o r.pdf"
                                        << "--duration: ";
  QTest::newRow("report language") << "--port p report --lang de -o r.pdf"
                                   << "--lang: 'de' is not ru or en";
  QTest::newRow("report option on poll") << "--port p poll --technician T"
                                         << "--technician applies only to report";
  QTest::newRow("force on a report") << "--port p report --force -o r.pdf"
                                     << "--force applies only to snapshot, diff and restore";
  QTest::newRow("force on a read") << "--port p read --force"
                                   << "--force applies only to snapshot, diff and restore";
  // The range is refused because it starts at 0, although 1 to 10 would be valid; it is not
  // trimmed to fit.
  QTest::newRow("scan slaves") << "--port p scan --slaves 0-10"
                               << "--slaves: '0-10' is not";
  QTest::newRow("scan backwards") << "--port p scan --slaves 30-1"
                                  << "--slaves: '30-1' runs backwards";
  // One bad rate refuses the whole list, including the valid 9600.
  QTest::newRow("scan bauds") << "--port p scan --bauds 9600,7"
                              << "--bauds: baud rate not supported";
  // A scan chooses its addresses with --slaves, so the general --slave option is an error here.
  QTest::newRow("scan slave") << "--port p --slave 3 scan"
                              << "--slave does not apply to scan";
  QTest::newRow("scan bauds over tcp") << "--tcp h scan --bauds 9600"
                                       << "--bauds does not apply";
  QTest::newRow("probe timeout") << "--port p scan --probe-timeout 0"
                                 << "--probe-timeout: '0' is not";
  QTest::newRow("poll count") << "--port p poll --count 0"
                              << "--count: '0' is not";
  QTest::newRow("poll interval") << "--port p poll --interval -1"
                                 << "--interval: '-1' is not";
  QTest::newRow("csv and json") << "--port p --json poll --csv"
                                << "--csv and --json exclude";
  QTest::newRow("separator without csv") << "--port p poll --separator ;"
                                         << "--separator applies only to --csv";
  QTest::newRow("separator unknown") << "--port p poll --csv --separator |"
                                     << "--separator: '|' is not";
  // With a comma as the decimal mark, a comma between fields would make 1,5 look like two fields.
  QTest::newRow("separator colliding with the decimal comma")
      << "--port p poll --csv --decimal-comma --separator ,"
      << "--separator ',' collides with --decimal-comma";
  QTest::newRow("decimal comma in json") << "--port p --json poll --decimal-comma"
                                         << "--decimal-comma does not apply to --json";
  QTest::newRow("output of another command") << "--port p read --output f"
                                             << "--output applies only to poll";
  QTest::newRow("raw-read no address") << "--port p raw-read"
                                       << "raw-read needs a register address";
  QTest::newRow("raw-read address") << "--port p raw-read 65536"
                                    << "raw-read: address '65536' is not a number";
  // The same number as 65536 in the row above, one past the last 16-bit address, so the limit
  // holds in both notations.
  QTest::newRow("raw-read hex too long") << "--port p raw-read 0x10000"
                                         << "raw-read: address '0x10000' is not";
  // 63 two-register values need 126 registers, one more than a single request can read. The same
  // count would fit as u16.
  QTest::newRow("raw-read count past one request") << "--port p raw-read 0 63 --as u32"
                                                   << "raw-read: count '63' is not";
  // Address and count are each valid alone, but the second register would be 65536, past the last
  // address.
  QTest::newRow("raw-read past the last address") << "--port p raw-read 65535 2"
                                                  << "raw-read: the registers run past";
  QTest::newRow("raw-read format") << "--port p raw-read 3 --as double"
                                   << "--as: 'double' is not u16";
  QTest::newRow("raw-write without the code") << "--port p raw-write 28 5"
                                              << "raw-write writes any register unchecked";
  QTest::newRow("raw-write value") << "--port p --write-enable 1 raw-write 28 70000"
                                   << "raw-write: value '70000' is not";
  QTest::newRow("unlock of another command") << "--port p --write-enable 1 write kq 1 --unlock"
                                             << "--unlock applies only to raw-write";
  QTest::newRow("flag with value") << "--port p --json=1 info"
                                   << "--json takes no value";
  // A control character typed into an argument is shown escaped: the error
  // stays one line, and an escape sequence does not act on the terminal.
  QTest::newRow("line end in a command") << "--port p fe\ntch"
                                         << "unknown command 'fe\\ntch'";
  QTest::newRow("line end in a value") << "--port p write kq 0.5\n7"
                                       << "write kq: '0.5\\n7' is not a number";
  QTest::newRow("escape sequence in a name") << "--port p read \x1b[2Jflow"
                                             << "read: unknown name '\\x1b[2Jflow'";
  // The tab does not split the word, so the whole of it, with the 3, is looked up as an option
  // name and is not found.
  QTest::newRow("tab in an option") << "--port p info --slave\t3"
                                    << "unknown option '--slave\\t3'";
}

void TestCliGrammar::usage_errors() {
  QFETCH(QString, line);
  QFETCH(QString, message);
  const auto invocation = parse_invocation(words(line));
  // Comes first because the error text exists only for a refused line; an accepted one ends the
  // test here.
  QVERIFY(!invocation.ok());
  const QString text = QString::fromStdString(invocation.failure().text);
  QVERIFY2(text.startsWith(message), qPrintable(text));
  QVERIFY(!text.contains('\n'));
  // Checks the rule for all rows and not just those with typed control characters: nothing below
  // the space character may appear, which covers tabs and escape as well as the line end.
  QVERIFY2(std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; }),
           qPrintable(text));
  QVERIFY2(!text.contains("99999"), "the write-enable code is never echoed");
}

// Runs with a core application and no GUI, so the test needs no display. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliGrammar)
#include "test_cli_grammar.moc"

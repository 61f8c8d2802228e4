// flowtool-cli as the technician runs it, against the simulated meter on a
// pseudo-terminal: the main path of each command, its failures in plain
// words, the exit statuses, and that nothing is sent for refused input.

#include <signal.h>

#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "cli_process.h"
#include "link/serial_port.h"
#include "sim_meter_process.h"

namespace {

// The meter's values as the read test pins them (floats as their two
// registers, high word first).
const QStringList kPinnedMeter = {"--set", "4112=16712", "--set", "4113=0",     // flow 12.5
                                  "--set", "4114=16288", "--set", "4115=0",     // velocity 1.25
                                  "--set", "4120=0",     "--set", "4121=1234",  // volume 1234 ...
                                  "--set", "4122=16128", "--set", "4123=0",     // ... + 0.5
                                  "--set", "28=5700",    "--set", "31=10000",
                                  "--set", "3=14",       "--set", "26=1"};

// The simulator's log line for the write-enable code, 42330 sent to register 63. The write tests
// expect it directly before the value it unlocks.
const QString kEnable = "slave=1 function=6 address=63 value=42330";

// Puts the line first and the command with its own options after it, so global options such as
// --json or --timeout can lead `arguments`. The path is asked of the simulator because each one
// has its own pseudo-terminal.
QStringList on(const SimMeterProcess& meter, const QStringList& arguments) {
  return QStringList{"--port", meter.portPath()} + arguments;
}

// Keeps the register writes of a request log in their order. It suits commands that also read,
// where the test cares about what was changed and not about how the values were compared.
QStringList writes_in(const QStringList& requests) { return requests.filter("function=6"); }

// Replaces what the path held. A short write counts as a failure, so a test does not go on with
// half a file.
bool write_file(const QString& path, const QByteArray& contents) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// Gives an empty object when the text is not JSON, when something follows the document, or when
// its top level is not an object. A caller that looks for a member therefore fails on bad output
// without a check of its own.
QJsonObject json_of(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) return {};
  return document.object();
}

}  // namespace

// Qt Test runs the private slots in the order declared; a slot ending in _data fills the table for
// the test of the same name, which then runs once per row and takes its columns with QFETCH. Tests
// that talk to a meter start a simulator of their own, so registers, faults and the request log do
// not carry over from one test or row to the next. Within a test the log grows from run to run
// until it is cleared.
class TestCliCommands : public QObject {
  Q_OBJECT

 private slots:
  void read_prints_the_window_texts();
  void read_past_a_table_prints_the_raw_number();
  void read_marks_a_failed_value_and_reads_the_rest_data();
  void read_marks_a_failed_value_and_reads_the_rest();
  void write_stores_and_reads_back_data();
  void write_stores_and_reads_back();
  void refused_write_sends_nothing_data();
  void refused_write_sends_nothing();
  void failures_name_the_cause_data();
  void failures_name_the_cause();
  void port_in_use_names_the_holder();
  void json_with_trace_is_valid_json_data();
  void json_with_trace_is_valid_json();
  void snapshot_diff_and_restore();
  void diff_and_restore_refuse_another_meters_snapshot();
  void snapshot_keeps_an_existing_file_unless_forced();
  void invalid_snapshot_is_refused_before_any_request();
  void poll_prints_a_row_per_sample_and_a_summary();
  void failed_samples_are_rows_and_polling_goes_on();
  void poll_rows_are_dated_when_the_request_went_out();
  void poll_log_file_reads_back_in_both_csv_dialects_data();
  void poll_log_file_reads_back_in_both_csv_dialects();
  void poll_output_goes_on_only_after_rows_of_its_form();
  void poll_reconnects_when_the_meter_comes_back_on_its_path();
  void poll_stops_at_once_when_the_port_is_gone();
  void poll_ends_with_its_summary_on_ctrl_c();
  void closed_reader_ends_quietly_after_the_write_sequence();
  void scan_finds_the_meter_with_reads_only();
  void raw_read_shows_registers_in_each_format_data();
  void raw_read_shows_registers_in_each_format();
  void raw_write_writes_one_register_and_reads_it_back();
  void programs_name_themselves_and_need_no_display_data();
  void programs_name_themselves_and_need_no_display();
  void scan_keeps_the_meters_found_when_the_line_goes_data();
  void scan_keeps_the_meters_found_when_the_line_goes();
  void interrupted_scan_prints_what_it_found_data();
  void interrupted_scan_prints_what_it_found();
  void interrupted_restore_lists_what_it_did_not_write_data();
  void interrupted_restore_lists_what_it_did_not_write();
  void usage_errors_are_one_line_and_a_hint_data();
  void usage_errors_are_one_line_and_a_hint();
  void help_and_version();
};

// The registers are chosen so that each conversion shows. Float 12.5 is 0x41480000, so its high
// word is 16712 and its low word 0; the volume is the integer 1234 plus the float 0.5.
void TestCliCommands::read_prints_the_window_texts() {
  SimMeterProcess meter(kPinnedMeter);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));

  // With no names the command prints the seven values in a fixed order. kq is held in steps of
  // 0.0001, so 5700 reads 0.57 and kf's 10000 reads 1; dn and the field type are table indexes, 14
  // for 100 and 1 for Type2.
  const CliRun all = run_cli(on(meter, {"read"}));
  QVERIFY2(all.exitCode == 0, all.describe());
  QCOMPARE(all.outLines(),
           (QStringList{"flow 12.500000 m3/h", "velocity 1.2500 m/s", "volume 1234.500000",
                        "kq 0.57", "kf 1", "dn 100", "field-type Type2 2.500 Hz"}));
  // An empty standard error matters as much as the status: a clean read gives no notes that a
  // script would have to filter.
  QCOMPARE(all.err, QString());

  // Named values come in the order asked for, not in the order of the full list, where flow
  // precedes dn.
  const CliRun some = run_cli(on(meter, {"read", "dn", "flow"}));
  QCOMPARE(some.outLines(), (QStringList{"dn 100", "flow 12.500000 m3/h"}));

  // The serial number 1234 is the simulator's own default, as the pinned registers do not set
  // address 53.
  const CliRun info = run_cli(on(meter, {"info", "--slave", "1"}));
  QVERIFY2(info.exitCode == 0, info.describe());
  QCOMPARE(info.outLines(), (QStringList{"name Virdal-K", "version 01.06.02", "serial 1234"}));
}

// An index the dn table does not know is still shown as a number, so the technician can see what
// the meter holds, but the run counts as failed. kq follows to show that reading goes on past it.
void TestCliCommands::read_past_a_table_prints_the_raw_number() {
  SimMeterProcess meter({"--set", "3=77"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun run = run_cli(on(meter, {"read", "dn", "kq"}));
  QCOMPARE(run.exitCode, 1);
  QCOMPARE(run.outLines(), (QStringList{"dn 77 (raw value, outside the table)", "kq 1"}));
  QVERIFY2(run.err.contains("dn: 77 is outside the table"), run.describe());
  // In JSON the number stays under "raw" and the text is null, so a program can tell an unknown
  // index from a known one without parsing the remark.
  const CliRun json = run_cli(on(meter, {"--json", "read", "dn"}));
  QCOMPARE(json.exitCode, 1);
  const QJsonObject dn = json_of(json.out)["dn"].toObject();
  QCOMPARE(dn["raw"].toInt(), 77);
  QVERIFY(dn["text"].isNull());
}

// One value that fails does not hide the others: it is marked with its
// cause in place (text and JSON), named on standard error, the rest are read
// and printed, and the exit status says that something failed.
void TestCliCommands::read_marks_a_failed_value_and_reads_the_rest_data() {
  // Options for the simulator, not for the tool. A number after @ limits the fault to requests for
  // that register, so the other values are still answered.
  QTest::addColumn<QStringList>("fault");
  QTest::addColumn<QString>("name");   // the value that fails
  QTest::addColumn<QString>("cause");  // how its cause begins
  QTest::addColumn<QString>("kind");   // in its JSON error

  // A failure on the first request must not stop the six values after it.
  QTest::newRow("flow, first of all, silent") << QStringList{"--silent@4112"} << "flow"
                                              << "timeout after 0.1 s"
                                              << "timeout";
  QTest::newRow("velocity, exception") << QStringList{"--exception", "4@4114"} << "velocity"
                                       << "exception 4 ("
                                       << "exception";
  // The volume is put together from several reads. Its integer part at 4120 is answered properly
  // here, yet the bad fraction at 4122 fails the value as a whole instead of printing 1234 alone.
  QTest::newRow("volume's fraction, bad CRC")
      << QStringList{"--bad-crc@4122"} << "volume"
      << "a garbled answer (Invalid CRC): likely noise on the line"
      << "crc";
  // The answer comes from slave 7 where slave 1 was asked. It gets the same advice as a bad CRC,
  // but a JSON kind of its own, "garbled" instead of "crc".
  QTest::newRow("kq, another slave answers")
      << QStringList{"--wrong-slave", "7@28"} << "kq"
      << "a garbled answer (Response not from requested slave): likely noise on the line, a "
         "second master, or another slave answering"
      << "garbled";
  // A failure on the last request must not lose the six values already read.
  QTest::newRow("field type, last of all, silent") << QStringList{"--silent@26"} << "field-type"
                                                   << "timeout after 0.1 s"
                                                   << "timeout";
}

void TestCliCommands::read_marks_a_failed_value_and_reads_the_rest() {
  QFETCH(QStringList, fault);
  QFETCH(QString, name);
  QFETCH(QString, cause);
  QFETCH(QString, kind);
  SimMeterProcess meter(kPinnedMeter + fault);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // The output of a meter without faults. Each line but the failing one is compared with it whole,
  // so a value that shifted or took its neighbour's answer would show.
  const QStringList shown = {"flow 12.500000 m3/h",
                             "velocity 1.2500 m/s",
                             "volume 1234.500000",
                             "kq 0.57",
                             "kf 1",
                             "dn 100",
                             "field-type Type2 2.500 Hz"};

  // The short timeout keeps the silent rows quick, and it is the 0.1 s that their expected cause
  // quotes.
  const CliRun run = run_cli(on(meter, {"--timeout", "0.1", "read"}));
  QCOMPARE(run.exitCode, 1);
  const QStringList lines = run.outLines();
  QCOMPARE(lines.size(), shown.size());
  for (int i = 0; i < shown.size(); ++i) {
    // The blank after the name makes this a match of the whole word.
    if (!shown[i].startsWith(name + " ")) {
      QCOMPARE(lines[i], shown[i]);
      continue;
    }
    QVERIFY2(lines[i].startsWith(name + " failed: " + cause), run.describe());
    // Skips the name and the nine characters of " failed: ", which leaves the cause. For flow that
    // is 4 + 9 = 13 characters. Standard error must repeat this cause word for word.
    const QString stated = lines[i].mid(name.size() + 9);
    QVERIFY2(run.errLines().contains("flowtool-cli: read " + name + ": " + stated), run.describe());
  }
  // One line in all: the fault did not spill over into the next request, and nothing is reported
  // twice.
  QCOMPARE(run.errLines().size(), 1);

  // The simulator keeps its fault, so a second run meets the same failure and can be checked in
  // its JSON form.
  const CliRun json = run_cli(on(meter, {"--timeout", "0.1", "--json", "read"}));
  QCOMPARE(json.exitCode, 1);
  const QJsonObject document = json_of(json.out);
  // There is one member per value, failed or not. A top-level "error" would mean that the whole
  // command failed, which is the form for one-shot commands such as info.
  QCOMPARE(document.size(), shown.size());
  QVERIFY2(!document.contains("error"), json.describe());
  for (const QString& line : shown) {
    // The first word of the expected line is also the member's name in the document, as "flow" in
    // "flow 12.500000 m3/h".
    const QString key = line.section(' ', 0, 0);
    const QJsonObject value = document[key].toObject();
    // An error stands at the failing value and at no other, and the text is null in just that
    // place.
    QCOMPARE(value.contains("error"), key == name);
    QVERIFY2(value["text"].isNull() == (key == name), json.describe());
  }
  const QJsonObject error = document[name].toObject()["error"].toObject();
  QCOMPARE(error["kind"].toString(), kind);
  QVERIFY2(error["text"].toString().startsWith(cause), json.describe());
}

void TestCliCommands::write_stores_and_reads_back_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("value");
  QTest::addColumn<int>("address");
  QTest::addColumn<int>("raw");
  QTest::addColumn<QString>("printed");

  // The raw column follows from the typed text: 0.57 / 0.0001 = 5700 and 5.9999 / 0.0001 = 59999.
  // For the tables it is the index, 14 for DN 100 and 13 for DN 80. The old values printed, kq 1,
  // dn 50 and Type1, are the simulator's defaults.
  QTest::newRow("kq") << "kq"
                      << "0.57" << 28 << 5700 << "kq 1 -> 0.57";
  // 5.9999 is the largest value taken; the refused writes below try what lies just past it.
  QTest::newRow("kf") << "kf"
                      << "5.9999" << 31 << 59999 << "kf 1 -> 5.9999";
  QTest::newRow("dn") << "dn"
                      << "100" << 3 << 14 << "dn 50 -> 100";
  QTest::newRow("field type") << "field-type"
                              << "Type2" << 26 << 1
                              << "field-type Type1 3.125 Hz -> Type2 2.500 Hz";
  // What read prints is taken back as typed: the whole field-type text.
  QTest::newRow("field type as read prints it")
      << "field-type"
      << "Type3 2.083 Hz" << 26 << 2 << "field-type Type1 3.125 Hz -> Type3 2.083 Hz";
  // Blanks around the value are dropped before it is looked up in the table.
  QTest::newRow("dn with blanks") << "dn"
                                  << " 80 " << 3 << 13 << "dn 50 -> 80";
}

// Checks the printed line and then the exact sequence on the wire. For dn 100 that is a read of
// register 3, the enable code to 63, 14 to register 3, and a read of 3 again.
void TestCliCommands::write_stores_and_reads_back() {
  QFETCH(QString, name);
  QFETCH(QString, value);
  QFETCH(int, address);
  QFETCH(int, raw);
  QFETCH(QString, printed);
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));

  const CliRun run = run_cli(on(meter, {"write", name, value}));
  QVERIFY2(run.exitCode == 0, run.describe());
  QCOMPARE(run.outLines(), QStringList{printed});
  // The same request opens and closes the sequence: the first read supplies the old value for the
  // printed line, the last one asks the meter what it has stored.
  const QString read = QString("slave=1 function=3 address=%1 count=1").arg(address);
  // The whole log is compared, so an extra request, a retry or a changed order fails the test too.
  QCOMPARE(
      meter.requests(),
      (QStringList{read, kEnable,
                   QString("slave=1 function=6 address=%1 value=%2").arg(address).arg(raw), read}));
}

void TestCliCommands::refused_write_sends_nothing_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("message");

  // 6 would be 60000 steps, which still fits a 16-bit register. The limit is therefore the range
  // of the value, whose top is 5.9999, and not the size of the register.
  QTest::newRow("kq past the range") << QStringList{"write", "kq", "6"} << "'6' is out of range";
  QTest::newRow("kq negative") << QStringList{"write", "kq", "-0.5"} << "'-0.5' is out of range";
  // A tenth of a step lies between two values the register can hold. It is refused with both
  // neighbours named, 0 and 0.0001, instead of being rounded to 0 without a word.
  QTest::newRow("kq finer than a step")
      << QStringList{"write", "kq", "0.00001"}
      << "'0.00001' is finer than the register's step of 0.0001: the nearest values it can hold "
         "are 0 and 0.0001";
  // This value is finer than a step and also past 5.9999; the message is the one about the range,
  // so rounding does not bring it back to the limit.
  QTest::newRow("kf just past the largest")
      << QStringList{"write", "kf", "5.99995"} << "'5.99995' is out of range";
  // A decimal comma is not read as 0 or as 57 but refused.
  QTest::newRow("kq not a number") << QStringList{"write", "kq", "0,57"} << "write kq:";
  QTest::newRow("dn not in the table") << QStringList{"write", "dn", "99"} << "DN '99'";
  QTest::newRow("unknown field type")
      << QStringList{"write", "field-type", "Type4"} << "field type 'Type4'";
  // The same input as the row before last, checked for the other half of the message: the sizes
  // that would have been taken.
  QTest::newRow("dn lists the sizes")
      << QStringList{"write", "dn", "99"} << "the sizes in mm are 3, 4, 5, 6, 8, 10,";
}

// Refused input ends with status 2, unlike the 1 of a failed exchange, and with two lines, the
// message and a hint.
void TestCliCommands::refused_write_sends_nothing() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, message);
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun run = run_cli(on(meter, arguments));
  QCOMPARE(run.exitCode, 2);
  QCOMPARE(run.errLines().size(), 2);
  QVERIFY2(run.errLines()[0].contains(message), run.describe());
  // The log is empty, so the value was checked before even the first read of the write sequence.
  QCOMPARE(meter.requests(), QStringList{});
}

void TestCliCommands::failures_name_the_cause_data() {
  // The simulator's options. --write-enable appears on both sides in this table: here it sets the
  // code the meter accepts, among the arguments it is the code the tool sends.
  QTest::addColumn<QStringList>("fault");
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("message");
  // The complete log of the run, ending with the request that failed.
  QTest::addColumn<QStringList>("requests");
  QTest::addColumn<QString>("kind");  // in the JSON error document

  // A single request goes out, so a timeout is not followed by a retry or by the read of register
  // 53.
  QTest::newRow("silent meter") << QStringList{"--silent"}
                                << QStringList{"--timeout", "0.2", "info"}
                                << "flowtool-cli: info: timeout after 0.2 s"
                                << QStringList{"slave=1 function=3 address=51 count=1"}
                                << "timeout";
  // Register 51 is answered and 53 is not, so the second read is the last one. The fault must also
  // not be blamed on the first.
  QTest::newRow("exception") << QStringList{"--exception", "6@53"} << QStringList{"info"}
                             << "flowtool-cli: info: exception 6 (Slave device or server is busy)"
                             << QStringList{"slave=1 function=3 address=51 count=1",
                                            "slave=1 function=3 address=53 count=1"}
                             << "exception";
  QTest::newRow("bad CRC")
      << QStringList{"--bad-crc@53"} << QStringList{"info"}
      << "flowtool-cli: info: a garbled answer (Invalid CRC): likely noise on the line, a "
         "second master, or another slave answering"
      << QStringList{"slave=1 function=3 address=51 count=1",
                     "slave=1 function=3 address=53 count=1"}
      << "crc";
  // The simulator wants the code 1 and gets the default 42330. The log ends with the enable: once
  // the code is refused, the value for register 28 is not sent.
  QTest::newRow("write refused by the meter")
      << QStringList{"--write-enable", "1"} << QStringList{"write", "kq", "2"}
      << "flowtool-cli: write kq: the write failed: the meter refused the write-enable code: "
         "exception 3 (Illegal data value); give the meter's code with --write-enable CODE"
      << QStringList{"slave=1 function=3 address=28 count=1", kEnable} << "exception";
  // The code is given on the command line and is still the wrong one. No read comes before it, as
  // raw-write, unlike write, does not ask for the old value.
  QTest::newRow("raw write with the wrong code")
      << QStringList{"--write-enable", "1"}
      << QStringList{"--write-enable", "42330", "raw-write", "28", "5000", "--unlock"}
      << "flowtool-cli: raw-write 28: the write failed: the meter refused the write-enable code: "
         "exception 3 (Illegal data value); give the meter's code with --write-enable CODE"
      << QStringList{kEnable} << "exception";
}

void TestCliCommands::failures_name_the_cause() {
  QFETCH(QStringList, fault);
  QFETCH(QStringList, arguments);
  QFETCH(QString, message);
  QFETCH(QStringList, requests);
  QFETCH(QString, kind);
  SimMeterProcess meter(fault);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun run = run_cli(on(meter, arguments));
  QCOMPARE(run.exitCode, 1);
  // The message has to be a whole line of standard error, not a part of one.
  QVERIFY2(run.errLines().contains(message), run.describe());
  // A one-shot command stops at its failure: no request follows.
  QCOMPARE(meter.requests(), requests);

  // A second run in JSON. Its requests are added to the log, which is why the log was compared
  // before this point.
  const CliRun json = run_cli(on(meter, QStringList{"--json"} + arguments));
  QCOMPARE(json.exitCode, 1);
  const QJsonObject error = json_of(json.out)["error"].toObject();
  QCOMPARE(error["kind"].toString(), kind);
  // The JSON text is the plain message without its prefix. From "flowtool-cli: info: timeout after
  // 0.2 s" it keeps "timeout after 0.2 s", so the two forms cannot drift apart.
  QVERIFY2(message.endsWith(": " + error["text"].toString()), json.describe());
}

// The test itself holds the port, through the SerialPort class, while the tool is started. The
// process named in the message must therefore be the test's own id. `holder` has to stay in scope
// until the run is over.
void TestCliCommands::port_in_use_names_the_holder() {
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  SerialPort holder;
  QVERIFY(holder.configure({"19200", meter.portPath().toStdString(), "1", "8", "N", "0"}).ok());
  QVERIFY(holder.open().ok());
  const CliRun run = run_cli(on(meter, {"info"}));
  QCOMPARE(run.exitCode, 1);
  QVERIFY2(run.err.contains(QString("is in use by another program (process %1)")
                                .arg(QCoreApplication::applicationPid())),
           run.describe());

  // A port that does not exist gives status 1 like one in use, as the arguments are well formed
  // and the failure comes from the system. The path is named with the system's reason.
  const CliRun missing = run_cli({"--port", "/dev/no-such-port", "info"});
  QCOMPARE(missing.exitCode, 1);
  QVERIFY2(missing.err.contains("/dev/no-such-port: No such file or directory"),
           missing.describe());
}

void TestCliCommands::json_with_trace_is_valid_json_data() {
  QTest::addColumn<QStringList>("arguments");
  // A member that shows the command's own document came out, and not an error document, which is
  // valid JSON as well.
  QTest::addColumn<QString>("key");

  QTest::newRow("info") << QStringList{"info"} << "serialNumber";
  QTest::newRow("read") << QStringList{"read", "kq", "volume"} << "volume";
  QTest::newRow("write") << QStringList{"write", "kq", "0.5"} << "after";
  // Two slaves at one speed keep the scan short; the meter answers as slave 1, so there is
  // something to list.
  QTest::newRow("scan") << QStringList{"scan", "--slaves", "1-2", "--bauds", "19200"} << "meters";
}

// The trace and the document are both asked for, and they must not mix. json_of fails on text
// around the document, and the single line shows that no trace line went to standard output.
void TestCliCommands::json_with_trace_is_valid_json() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, key);
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun run = run_cli(on(meter, QStringList{"--json", "--trace"} + arguments));
  QVERIFY2(run.exitCode == 0, run.describe());
  const QJsonObject document = json_of(run.out);
  QVERIFY2(document.contains(key), run.describe());
  QCOMPARE(run.outLines().size(), 1);
  // The start of a frame to slave 1 with function 3, which each of the commands in the table
  // sends.
  QVERIFY2(run.err.contains("[01][03]"), "the frame trace is on standard error");
}

// One meter goes through the whole cycle: saved, compared, changed, compared again, restored,
// compared a last time. Each step relies on the registers the step before it left.
void TestCliCommands::snapshot_diff_and_restore() {
  // kq starts at 0.57 instead of the default 1, so a restore that fell back to defaults would not
  // pass.
  SimMeterProcess meter({"--set", "28=5700"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  const QString file = directory.filePath("meter.json");

  const CliRun snapshot = run_cli(on(meter, {"snapshot", "-o", file}));
  QVERIFY2(snapshot.exitCode == 0, snapshot.describe());
  QFile saved(file);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  const QJsonObject document = QJsonDocument::fromJson(saved.readAll()).object();
  QCOMPARE(document["meter"].toObject()["serialNumber"].toInt(), 1234);
  // Both forms are saved: the raw number that restore writes back, and the text for people.
  QCOMPARE(document["parameters"].toObject()["kq"].toObject()["raw"].toInt(), 5700);
  QCOMPARE(document["parameters"].toObject()["kq"].toObject()["text"].toString(), "0.57");
  QVERIFY(QDateTime::fromString(document["time"].toString(), Qt::ISODate).isValid());
  QVERIFY(document["tool"].toString().startsWith("flowtool-cli "));
  QVERIFY(!saved.readAll().contains("42330"));  // never the write-enable code

  // No difference means status 0 and no output at all, so a script can go by either.
  const CliRun same = run_cli(on(meter, {"diff", file}));
  QVERIFY2(same.exitCode == 0 && same.out.isEmpty(), same.describe());

  // The meter is changed with the tool itself, two values of different kinds: a scaled number and
  // an index into a table.
  QCOMPARE(run_cli(on(meter, {"write", "kq", "2"})).exitCode, 0);
  QCOMPARE(run_cli(on(meter, {"write", "dn", "100"})).exitCode, 0);
  // Status 3 says that a difference was found, apart from the 1 of a failure and the 2 of a
  // refusal. The lines run from the snapshot to the meter, in the order of the full read.
  const CliRun changed = run_cli(on(meter, {"diff", file}));
  QCOMPARE(changed.exitCode, 3);
  QCOMPARE(changed.outLines(), (QStringList{"kq 0.57 -> 2", "dn 50 -> 100"}));

  // Drops the requests of the steps above, whose writes would otherwise be counted as the dry
  // run's.
  meter.clearRequests();
  const CliRun plan = run_cli(on(meter, {"restore", file, "--dry-run"}));
  QVERIFY2(plan.exitCode == 0, plan.describe());
  // The direction is the reverse of diff: from what the meter holds to what the snapshot will put
  // there.
  QCOMPARE(plan.outLines(), (QStringList{"kq 2 -> 0.57", "dn 100 -> 50"}));
  // The dry run may read, as it needs the meter's values for its plan, but it must not send a
  // write.
  QCOMPARE(writes_in(meter.requests()), QStringList{});

  const CliRun restore = run_cli(on(meter, {"restore", file}));
  QVERIFY2(restore.exitCode == 0, restore.describe());
  QCOMPARE(restore.outLines(), (QStringList{"kq 2 -> 0.57", "dn 100 -> 50"}));
  // Every value gets an enable of its own, as one enable does not cover both writes. DN 50 goes
  // out as its index 11. The log was not cleared after the dry run, which adds nothing here
  // because it wrote nothing.
  QCOMPARE(writes_in(meter.requests()),
           (QStringList{kEnable, "slave=1 function=6 address=28 value=5700", kEnable,
                        "slave=1 function=6 address=3 value=11"}));
  // Status 0 from diff closes the circle: the meter is back at the saved state.
  QCOMPARE(run_cli(on(meter, {"diff", file})).exitCode, 0);
}

// The snapshot is taken from this very meter and then edited, so it stays valid in all but two
// points: the serial number, which makes it another meter's, and kf, which gives a forced run
// something to report or write.
void TestCliCommands::diff_and_restore_refuse_another_meters_snapshot() {
  SimMeterProcess meter({"--set", "53=1234"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  const QString file = directory.filePath("other.json");
  const CliRun snapshot = run_cli(on(meter, {"snapshot"}));
  QVERIFY2(snapshot.exitCode == 0, snapshot.describe());
  // Without -o the document goes to standard output, where it can be parsed directly.
  QJsonObject document = json_of(snapshot.out);
  QJsonObject identity = document["meter"].toObject();
  identity["serialNumber"] = 999;
  document["meter"] = identity;
  QJsonObject parameters = document["parameters"].toObject();
  // 20000 steps of 0.0001 are 2, against the meter's 1.
  parameters["kf"] = QJsonObject{{"raw", 20000}, {"text", "2"}};
  document["parameters"] = parameters;
  QVERIFY(write_file(file, QJsonDocument(document).toJson()));

  meter.clearRequests();
  const CliRun notCompared = run_cli(on(meter, {"diff", file}));
  // Status 2 and not 3: a script must not take "nothing compared" for "differs".
  QCOMPARE(notCompared.exitCode, 2);
  QCOMPARE(notCompared.out, QString());
  QVERIFY2(notCompared.err.contains("serial number 999, this meter's is 1234; nothing compared"),
           notCompared.describe());
  // The serial number is read first and alone. The refusal comes before any parameter is asked
  // for.
  QCOMPARE(meter.requests(), QStringList{"slave=1 function=3 address=53 count=1"});
  // With --force the comparison is made all the same, and only the edited kf differs.
  const CliRun compared = run_cli(on(meter, {"diff", file, "--force"}));
  QCOMPARE(compared.exitCode, 3);
  QCOMPARE(compared.outLines(), QStringList{"kf 2 -> 1"});

  meter.clearRequests();
  const CliRun refused = run_cli(on(meter, {"restore", file}));
  QCOMPARE(refused.exitCode, 2);
  QVERIFY2(refused.err.contains("serial number 999, this meter's is 1234"), refused.describe());
  // For restore the order matters more: the refusal comes ahead of the first write enable, so the
  // meter stays as it was.
  QCOMPARE(meter.requests(), QStringList{"slave=1 function=3 address=53 count=1"});

  const CliRun forced = run_cli(on(meter, {"restore", file, "--force"}));
  QVERIFY2(forced.exitCode == 0, forced.describe());
  // Values that already match are not listed; kf is the single one changed.
  QCOMPARE(forced.outLines(), QStringList{"kf 1 -> 2"});
}

// An existing file is a record that is kept: refused before any request,
// replaced only with --force; "-" is standard output, never a file.
void TestCliCommands::snapshot_keeps_an_existing_file_unless_forced() {
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  const QString file = directory.filePath("as-found.json");
  // The contents are no snapshot, so the check below can tell a kept file from a rewritten one.
  // They also show that the file is refused for being there, whatever it holds.
  QVERIFY(write_file(file, "as found\n"));

  const CliRun kept = run_cli(on(meter, {"snapshot", "-o", file}));
  QCOMPARE(kept.exitCode, 2);
  // A single line without the usage hint, as the command was typed correctly.
  QCOMPARE(kept.errLines(), QStringList{"flowtool-cli: snapshot: " + file +
                                        " exists; it is kept (--force replaces it)"});
  QCOMPARE(meter.requests(), QStringList{});
  QFile record(file);
  QVERIFY(record.open(QIODevice::ReadOnly));
  QCOMPARE(record.readAll(), QByteArray("as found\n"));
  // Closed here so that it can be opened again below, when it reads the contents that replaced
  // these.
  record.close();

  const CliRun forced = run_cli(on(meter, {"snapshot", "-o", file, "--force"}));
  QVERIFY2(forced.exitCode == 0, forced.describe());
  QVERIFY(record.open(QIODevice::ReadOnly));
  QCOMPARE(json_of(QString::fromUtf8(record.readAll()))["meter"].toObject()["serialNumber"].toInt(),
           1234);

  // Runs inside the temporary directory, so a file named "-" created by mistake would land there,
  // be found by the last check, and be removed with the directory.
  const CliRun dash = run_cli(on(meter, {"snapshot", "-o", "-"}), directory.path());
  QVERIFY2(dash.exitCode == 0, dash.describe());
  QCOMPARE(json_of(dash.out)["meter"].toObject()["serialNumber"].toInt(), 1234);
  QVERIFY(!QFile::exists(directory.filePath("-")));
}

// The snapshot has a format and a version but no "tool", and the message names that member. diff
// and restore must refuse it with the same words, as both depend on a complete file.
void TestCliCommands::invalid_snapshot_is_refused_before_any_request() {
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  const QString file = directory.filePath("bad.json");
  QVERIFY(write_file(file, R"({"format": "flowtool-snapshot", "version": 1})"));
  for (const QString& command : {QString("diff"), QString("restore")}) {
    const CliRun run = run_cli(on(meter, {command, file}));
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.errLines(),
             QStringList{"flowtool-cli: " + file + " is not a valid snapshot: tool: missing"});
  }
  // A file that cannot be read counts as a wrong argument, status 2, while a missing port is a
  // failure with status 1.
  const CliRun missing = run_cli(on(meter, {"diff", directory.filePath("none.json")}));
  QCOMPARE(missing.exitCode, 2);
  QVERIFY2(missing.err.contains("No such file or directory"), missing.describe());
  // The log was not cleared in between, so this covers all three runs.
  QCOMPARE(meter.requests(), QStringList{});
}

void TestCliCommands::poll_prints_a_row_per_sample_and_a_summary() {
  SimMeterProcess meter(kPinnedMeter);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // An interval of 0 takes the samples one after another without a pause, and the count ends the
  // run by itself.
  const CliRun csv = run_cli(on(meter, {"poll", "--interval", "0", "--count", "3", "--csv"}));
  QVERIFY2(csv.exitCode == 0, csv.describe());
  const QStringList rows = csv.outLines();
  // The header and three rows.
  QCOMPARE(rows.size(), 4);
  QCOMPARE(rows[0], "time,flow_m3h,velocity_ms,volume,flow_error,velocity_error,volume_error");
  // The time is UTC with milliseconds. The three commas at the end are the empty error columns,
  // which are there even when nothing failed so that each row has seven fields.
  const QRegularExpression row(
      R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z,12\.500000,1\.2500,1234\.500000,,,$)");
  for (int i = 1; i < 4; ++i) QVERIFY2(row.match(rows[i]).hasMatch(), qPrintable(rows[i]));
  // The summary goes to standard error, which leaves standard output as pure CSV for a pipe.
  QCOMPARE(csv.errLines().size(), 1);
  QVERIFY2(csv.err.startsWith("3 samples, 0 failed (timeout 0, CRC 0, exception 0, other 0); "
                              "round trip min "),
           csv.describe());

  // In JSON each sample is a document on a line of its own, without a header, so a reader can take
  // the lines one at a time.
  const CliRun json = run_cli(on(meter, {"--json", "poll", "--interval", "0", "--count", "2"}));
  QCOMPARE(json.outLines().size(), 2);
  for (const QString& line : json.outLines()) QCOMPARE(json_of(line)["flow"].toDouble(), 12.5);
}

// The flow is answered, the velocity times out, and the volume fails at its integer part, register
// 4120, with exception 4. That is the cause its column shows, not the bad CRC set for the
// fraction.
void TestCliCommands::failed_samples_are_rows_and_polling_goes_on() {
  SimMeterProcess meter({"--silent@4114", "--exception", "4@4120", "--bad-crc@4122"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun run =
      run_cli(on(meter, {"--timeout", "0.1", "poll", "--interval", "0", "--count", "2", "--csv"}));
  QCOMPARE(run.exitCode, 1);
  // The header and both samples: a failure does not end polling, it only makes the status 1. The
  // second sample is the one checked, since it exists only if polling went on.
  QCOMPARE(run.outLines().size(), 3);
  // The flow was read; the velocity and the volume each say why they were not.
  QVERIFY2(QRegularExpression(R"(^[^,]+,\d+\.\d{6},,,,timeout after 0\.1 s,exception 4 \()")
               .match(run.outLines()[2])
               .hasMatch(),
           run.describe());
  // Counted by their first failure; the answered requests (the flow, the
  // exception) have round trips.
  QVERIFY2(run.err.contains("2 samples, 2 failed (timeout 2, CRC 0, exception 0, other 0); "
                            "round trip min "),
           run.describe());
  // The velocity is asked for once per sample. A timeout brings no retry, which would show as more
  // than two requests here.
  QCOMPARE(meter.requests().filter("address=4114").size(), 2);

  // In the text form a missing value is a dash in its usual place, and the causes follow after a
  // semicolon, so the columns stay readable.
  const CliRun text = run_cli(on(meter, {"--timeout", "0.1", "poll", "--count", "1"}));
  QVERIFY2(
      QRegularExpression(R"(^\S+ flow \d+\.\d{6} m3/h velocity - m/s volume -; )"
                         R"(velocity failed: timeout after 0\.1 s; volume failed: exception 4)")
          .match(text.out)
          .hasMatch(),
      text.describe());

  // In JSON a failed value is null with an error object beside it. A value that was read has no
  // such member at all, here "flow_error".
  const CliRun json = run_cli(on(meter, {"--timeout", "0.1", "--json", "poll", "--count", "1"}));
  const QJsonObject sample = json_of(json.out);
  QVERIFY2(
      sample["flow"].isDouble() && sample["velocity"].isNull() && !sample.contains("flow_error"),
      json.describe());
  QCOMPARE(sample["velocity_error"].toObject()["kind"].toString(), "timeout");
  QCOMPARE(sample["volume_error"].toObject()["exceptionCode"].toInt(), 4);

  // A request that was never answered has no round trip.
  SimMeterProcess silent({"--silent"});
  QVERIFY2(silent.isRunning(), qPrintable(silent.errorString()));
  // Every request of this sample times out, so there is nothing to take a minimum or an average
  // from, and the summary says so in words.
  const CliRun none = run_cli(on(silent, {"--timeout", "0.1", "poll", "--count", "1"}));
  QVERIFY2(none.err.contains("; no round trip"), none.describe());
}

// A row is dated when its first request went out, after the wait for a quiet
// line that a timeout in the sample before it brings: the second row's time is
// at least the first's plus that timeout and the quiet time after it.
void TestCliCommands::poll_rows_are_dated_when_the_request_went_out() {
  SimMeterProcess meter({"--silent@4122"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun run =
      run_cli(on(meter, {"--timeout", "0.3", "poll", "--interval", "0", "--count", "2", "--csv"}));
  QCOMPARE(run.outLines().size(), 3);
  // Takes the first column of a row. Text that is not a time gives an invalid date, which is
  // checked before the difference is taken.
  const auto time_of = [&](int row) {
    return QDateTime::fromString(run.outLines()[row].section(',', 0, 0), Qt::ISODateWithMs);
  };
  QVERIFY2(time_of(1).isValid() && time_of(2).isValid(), run.describe());
  // 300 ms of timeout and at least as much of quiet line make 600 ms. A row dated before the wait
  // for the quiet line would follow the first by little more than 300.
  QVERIFY2(time_of(1).msecsTo(time_of(2)) >= 600, run.describe());
}

// A log left running overnight and opened in a spreadsheet: rows appended to
// the file over several runs, the header once, every row complete after
// Ctrl-C, read back by Python's csv module in both dialects.
void TestCliCommands::poll_log_file_reads_back_in_both_csv_dialects_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<QString>("separator");
  QTest::addColumn<QString>("flow");
  // A piece of a regular expression, put at the end of the time pattern in the test.
  QTest::addColumn<QString>("timeZone");  // how the time stamp ends

  QTest::newRow("comma, decimal point, UTC") << QStringList{} << ","
                                             << "12.500000"
                                             << "Z";
  // No separator is given here: with a decimal comma the default becomes a semicolon, since a
  // comma would cut each number in two.
  QTest::newRow("semicolon, decimal comma, local time")
      << QStringList{"--decimal-comma", "--local-time"} << ";"
      << "12,500000"
      << "[+-]\\d\\d:\\d\\d";
  // A separator named on the command line replaces the semicolon. The word "tab" spares the user a
  // control character in the shell.
  QTest::newRow("tab, decimal comma")
      << QStringList{"--decimal-comma", "--separator", "tab"} << "\t"
      << "12,500000"
      << "Z";
}

// Two runs write to one file, the first ended by its count and the second by Ctrl-C, and a CSV
// reader from outside the project reads the result.
void TestCliCommands::poll_log_file_reads_back_in_both_csv_dialects() {
  QFETCH(QStringList, options);
  QFETCH(QString, separator);
  QFETCH(QString, flow);
  QFETCH(QString, timeZone);
  SimMeterProcess meter(kPinnedMeter);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  const QString log = directory.filePath("night.csv");
  // Shared by both runs. The form of the rows has to be the same, otherwise the second run would
  // be refused.
  const QStringList poll = QStringList{"poll", "--csv", "--output", log} + options;

  const CliRun first = run_cli(on(meter, poll + QStringList{"--interval", "0", "--count", "2"}));
  // With --output the rows go to the file and standard output stays empty.
  QVERIFY2(first.exitCode == 0 && first.out.isEmpty(), first.describe());
  LiveCli second(on(meter, poll + QStringList{"--interval", "0.05"}));
  // Waits for the file to grow to 1000 bytes. The header takes 72 and a UTC row 57, so that is
  // some sixteen rows, well past the two of the first run. If it takes longer than 20 s the run is
  // stopped anyway and the checks below decide.
  QElapsedTimer waited;
  waited.start();
  while (QFile(log).size() < 1000 && waited.elapsed() < 20000) QTest::qWait(50);
  ::kill(static_cast<pid_t>(second.process.processId()), SIGINT);
  QVERIFY(second.process.waitForFinished(10000));
  // Ctrl-C is the normal way to end a poll without a count, so it gives status 0 when no sample
  // failed.
  QCOMPARE(second.process.exitCode(), 0);

  QProcess python;
  // The separator is passed as an argument of its own, so a real tab arrives unchanged. An empty
  // newline setting leaves the line ends to the csv module, as its use requires.
  python.start("python3", {"-c",
                           "import csv, json, sys\n"
                           "with open(sys.argv[1], newline='') as f:\n"
                           "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n",
                           log, separator});
  QVERIFY(python.waitForFinished(30000));
  QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
  const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
  // The header and the first run's two rows make three; more than that shows that the second run
  // added to the file.
  QVERIFY(rows.size() > 3);
  QCOMPARE(rows[0].toArray().toVariantList(),
           (QVariantList{"time", "flow_m3h", "velocity_ms", "volume", "flow_error",
                         "velocity_error", "volume_error"}));
  // Also catches a second header: the word "time" in a later row would not match.
  const QRegularExpression time(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})" + timeZone + "$");
  for (int i = 1; i < rows.size(); ++i) {
    const QJsonArray row = rows[i].toArray();
    // Seven fields mean that a decimal comma was not taken for a separator.
    QCOMPARE(row.size(), 7);
    QVERIFY2(time.match(row[0].toString()).hasMatch(), qPrintable(row[0].toString()));
    QCOMPARE(row[1].toString(), flow);
    // The three error columns joined; the result is empty only if each of them is.
    QCOMPARE(row[4].toString() + row[5].toString() + row[6].toString(), QString());
  }
  QFile file(log);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QVERIFY2(file.readAll().endsWith('\n'), "the last row is complete");
}

// A log that holds rows of another form is left as it is: nothing is asked
// of the meter and the message shows both forms. The run whose form it is
// appends after a torn last row, on a line of its own.
void TestCliCommands::poll_output_goes_on_only_after_rows_of_its_form() {
  SimMeterProcess meter(kPinnedMeter);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  const QString log = directory.filePath("night.csv");
  const QByteArray header =
      "time,flow_m3h,velocity_ms,volume,flow_error,velocity_error,"
      "volume_error\n";
  // A row cut off in the middle of the volume, without a line end, as a power failure would leave
  // it.
  const QByteArray torn = header + "2026-12-17T20:00:00.000Z,12.500000,1.2500,12";
  QVERIFY(write_file(log, torn));

  // Each of the three differs from the file's form in another way: the separator, JSON lines in
  // place of CSV, and the plain text.
  for (const QStringList& other : {QStringList{"poll", "--csv", "--separator", ";"},
                                   QStringList{"--json", "poll"}, QStringList{"poll"}}) {
    const CliRun refused = run_cli(on(meter, other + QStringList{"--output", log, "--count", "1"}));
    QCOMPARE(refused.exitCode, 2);
    // Both forms are quoted, so the user can see which option is missing.
    QVERIFY2(
        refused.err.contains("its first line is '" + header.trimmed() + "', this run writes '"),
        refused.describe());
  }
  QCOMPARE(meter.requests(), QStringList());
  QFile file(log);
  QVERIFY(file.open(QIODevice::ReadOnly));
  // Compared byte for byte: even the missing line end is not repaired by a run that is refused.
  QCOMPARE(file.readAll(), torn);
  file.close();

  const CliRun same = run_cli(on(meter, {"poll", "--csv", "--output", log, "--count", "1"}));
  QVERIFY2(same.exitCode == 0, same.describe());
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  QCOMPARE(lines.size(), 4);  // the header, the torn row, the new one, nothing after its end
  // The torn row stays as it was, neither completed nor removed, and the new row is whole because
  // a line end was put in before it.
  QCOMPARE(lines[1], torn.mid(header.size()));
  QVERIFY2(lines[2].endsWith(",12.500000,1.2500,1234.500000,,,"), lines[2].constData());
  QCOMPARE(lines[3], QByteArray());
}

// poll --reconnect through an outage: the meter goes away from its path and
// comes back on the same path; the rows meanwhile say so, the port is opened
// again, and logging resumes.
void TestCliCommands::poll_reconnects_when_the_meter_comes_back_on_its_path() {
  // The tool opens a link in the temporary directory, not the simulator's own path. Another
  // simulator has another pseudo-terminal, so moving the link is what lets a meter return under
  // the same name.
  QTemporaryDir directory;
  const QString path = directory.filePath("ttyUSB0");
  // Held by a pointer so that the simulator can be ended in the middle of the test.
  auto first = std::make_unique<SimMeterProcess>(kPinnedMeter);
  QVERIFY2(first->isRunning(), qPrintable(first->errorString()));
  QVERIFY(QFile::link(first->portPath(), path));
  LiveCli cli({"--port", path, "--timeout", "0.2", "poll", "--interval", "0.05", "--reconnect"});
  // Two rows show that polling works before the meter is taken away; the first row is checked
  // again at the end.
  QVERIFY(cli.waitForOutputLines(2));

  first.reset();  // unplugged
  // The loss has to be noticed on the open port first. The link is removed after that, so that
  // opening the path again fails as it does for an unplugged adapter.
  QVERIFY2(cli.waitForOutput("is gone"), cli.process.peek(1 << 20).constData());
  QVERIFY(QFile::remove(path));
  // Peeking leaves the output in the buffer, so the rows so far can be counted here and still be
  // read as a whole at the end.
  const int linesBefore = cli.process.peek(1 << 20).count('\n');
  QVERIFY(cli.waitForOutputLines(linesBefore + 2));  // rows while it is away

  SimMeterProcess second(kPinnedMeter);  // plugged in again
  QVERIFY2(second.isRunning(), qPrintable(second.errorString()));
  QVERIFY(QFile::link(second.portPath(), path));
  // The new simulator's log is the proof that the port was opened again; a row alone could still
  // be one of the outage.
  QVERIFY(cli.waitFor([&] { return !second.requests().isEmpty(); }));
  // Two more rows from here on, so that the last row is one taken after the return.
  const int linesBack = cli.process.peek(1 << 20).count('\n');
  QVERIFY(cli.waitForOutputLines(linesBack + 2));
  ::kill(static_cast<pid_t>(cli.process.processId()), SIGINT);
  QVERIFY(cli.process.waitForFinished(10000));
  // Ctrl-C ends the run in an orderly way, but the samples lost in the outage make the status 1,
  // not 0.
  QCOMPARE(cli.process.exitCode(), 1);

  const QStringList rows =
      QString::fromUtf8(cli.process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  QVERIFY(rows.first().contains(" flow 12.500000 m3/h"));
  QVERIFY(rows.last().contains(" flow 12.500000 m3/h"));
  const QStringList away = rows.filter(" failed: port " + path + " is gone");
  // The row that noticed the loss and the two waited for while the meter was away make at least
  // three.
  QVERIFY2(away.size() >= 3, qPrintable(rows.join('\n')));
  // Some of these rows must also carry the reason why the port could not be opened again.
  QVERIFY2(!away.filter("opening it again failed: ").isEmpty(), qPrintable(rows.join('\n')));
  const QString errors = QString::fromUtf8(cli.process.readAllStandardError());
  QVERIFY2(errors.contains("poll: port " + path + " is open again"), qPrintable(errors));
  // Many failed rows, one outage: the summary counts the losses of the port, not the samples lost.
  QVERIFY2(errors.contains("; 1 outage; "), qPrintable(errors));
}

void TestCliCommands::poll_stops_at_once_when_the_port_is_gone() {
  // The meter answers the first sample's five requests (flow, velocity, and
  // the volume's integer part, fraction and integer part again), then hangs
  // up at the second sample's first.
  SimMeterProcess meter({"--hangup", "5"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // Without --reconnect a lost port ends the run. The large count would fill the output with
  // failed rows if polling went on.
  const CliRun run = run_cli(on(meter, {"poll", "--interval", "0", "--count", "1000"}));
  QCOMPARE(run.exitCode, 1);
  const QStringList rows = run.outLines();
  // The good sample and the one that met the loss, which is still printed as a row with its cause.
  QCOMPARE(rows.size(), 2);
  QVERIFY(rows[0].contains(" flow "));
  QVERIFY2(rows[1].contains(" failed: port " + meter.portPath() + " is gone"), run.describe());
  // A lost port is neither a timeout, a CRC error nor an exception, so it is counted under
  // "other".
  QVERIFY2(run.err.contains("2 samples, 1 failed (timeout 0, CRC 0, exception 0, other 1)"),
           run.describe());
}

void TestCliCommands::poll_ends_with_its_summary_on_ctrl_c() {
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  LiveCli cli(on(meter, {"poll", "--interval", "0.05"}));
  // Output shows that the program is polling, so the signal comes in the middle of its work and
  // not during its start.
  QVERIFY(cli.waitForOutputLines(2));
  ::kill(static_cast<pid_t>(cli.process.processId()), SIGINT);
  QVERIFY(cli.process.waitForFinished(10000));
  // A normal exit means that the signal was handled. Had it ended the process, this would be a
  // crash exit and the summary would be missing.
  QCOMPARE(cli.process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(cli.process.exitCode(), 0);
  const QString summary = QString::fromUtf8(cli.process.readAllStandardError());
  QVERIFY2(summary.contains(" samples, 0 failed"), qPrintable(summary));
}

// The reader of the results has gone away (a pipe into `true` or `head`):
// the write sequence still completes (no write enable is left without its
// value), and the program ends without a word about the pipe.
void TestCliCommands::closed_reader_ends_quietly_after_the_write_sequence() {
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // `true` ends without reading, so the result line is written to a pipe that may have no reader
  // left.
  const CliRun write = run_cli_into_pipe("true", on(meter, {"write", "kq", "0.57"}));
  // This is the status of bash. The tool's own status is in the text compared next, which has to
  // be the whole of standard error.
  QVERIFY2(write.exitCode == 0, write.describe());
  QCOMPARE(write.err, "cli exit 0\n");
  // The full sequence, including the read after the write: a closed pipe does not cut it short at
  // any point.
  QCOMPARE(meter.requests(), (QStringList{"slave=1 function=3 address=28 count=1", kEnable,
                                          "slave=1 function=6 address=28 value=5700",
                                          "slave=1 function=3 address=28 count=1"}));

  // There is no count, so the run ends only because `head` leaves after two rows. The summary
  // still appears, and the status is 0.
  const CliRun poll = run_cli_into_pipe("head -n 2", on(meter, {"poll", "--interval", "0"}));
  QCOMPARE(poll.outLines().size(), 2);
  QVERIFY2(poll.errLines().size() == 2 && poll.errLines()[0].contains(" samples, 0 failed") &&
               poll.errLines()[1] == "cli exit 0",
           poll.describe());
}

void TestCliCommands::scan_finds_the_meter_with_reads_only() {
  // A serial number other than the default 1234, so the line printed must come from the registers.
  SimMeterProcess meter({"--set", "53=4242"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun found =
      run_cli(on(meter, {"scan", "--slaves", "1-3", "--bauds", "19200", "--probe-timeout", "20"}));
  QVERIFY2(found.exitCode == 0, found.describe());
  QCOMPARE(found.outLines(), QStringList{"1 19200 Virdal-K 01.06.02 4242"});
  // Each slave is asked for register 51. Only the one that answered is then asked for 53, and the
  // silent slaves cost one request each. All of them are function 3, so a scan changes nothing on
  // the line.
  QCOMPARE(meter.requests(),
           (QStringList{
               "slave=1 function=3 address=51 count=1", "slave=1 function=3 address=53 count=1",
               "slave=2 function=3 address=51 count=1", "slave=3 function=3 address=51 count=1"}));

  // The meter answers as slave 1, outside this range. Finding nothing gives status 1, with the
  // remark on standard error and standard output left empty.
  const CliRun none =
      run_cli(on(meter, {"scan", "--slaves", "5-6", "--bauds", "9600", "--probe-timeout", "20"}));
  QCOMPARE(none.exitCode, 1);
  QCOMPARE(none.out, QString());
  QVERIFY2(none.err.contains("no meter answered"), none.describe());
}

void TestCliCommands::raw_read_shows_registers_in_each_format_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QStringList>("printed");
  QTest::addColumn<QString>("request");

  QTest::newRow("one register") << QStringList{"raw-read", "28"} << QStringList{"28 5700"}
                                << "address=28 count=1";
  // 0x1a is 26, the address on the wire and in the output. The option --as changes how values are
  // shown, not how addresses are.
  QTest::newRow("hex address, hex values") << QStringList{"raw-read", "0x1a", "--as", "hex"}
                                           << QStringList{"26 0x0001"} << "address=26 count=1";
  // The count is in values and not in registers: two floats take four registers, and the second is
  // labelled 4114. The words 16712 and 0 make 12.5.
  QTest::newRow("floats take two registers")
      << QStringList{"raw-read", "4112", "2", "--as", "float"}
      << QStringList{"4112 12.5", "4114 1.25"} << "address=4112 count=4";
  // The high word 0 and the low word 1234 make 1234; in the other order it would be 1234 * 65536.
  QTest::newRow("u32, first word high") << QStringList{"raw-read", "4120", "--as", "u32"}
                                        << QStringList{"4120 1234"} << "address=4120 count=2";
}

void TestCliCommands::raw_read_shows_registers_in_each_format() {
  QFETCH(QStringList, arguments);
  QFETCH(QStringList, printed);
  QFETCH(QString, request);
  SimMeterProcess meter(kPinnedMeter);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun run = run_cli(on(meter, arguments));
  QVERIFY2(run.exitCode == 0, run.describe());
  QCOMPARE(run.outLines(), printed);
  // One request covers all the registers, so both words of a value come from the same answer.
  // Checked before the JSON run adds its own request.
  QCOMPARE(meter.requests(), QStringList{"slave=1 function=3 " + request});

  const CliRun json = run_cli(on(meter, QStringList{"--json"} + arguments));
  const QJsonArray values = json_of(json.out)["values"].toArray();
  QCOMPARE(values.size(), printed.size());
  // The address in JSON is a number equal to the one printed, also where it was typed in hex.
  QCOMPARE(values[0].toObject()["address"].toInt(), printed[0].section(' ', 0, 0).toInt());
}

void TestCliCommands::raw_write_writes_one_register_and_reads_it_back() {
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // The code is given by hand: raw-write does not fall back on the default that write uses.
  const QStringList write = {"--write-enable", "42330", "raw-write", "28", "5000"};
  const CliRun unlocked = run_cli(on(meter, write + QStringList{"--unlock"}));
  QVERIFY2(unlocked.exitCode == 0, unlocked.describe());
  QCOMPARE(unlocked.outLines(), QStringList{"28 5000"});
  // Enable, value and read-back. Unlike write it does not read the old value first.
  QCOMPARE(meter.requests(), (QStringList{kEnable, "slave=1 function=6 address=28 value=5000",
                                          "slave=1 function=3 address=28 count=1"}));

  // Without --unlock only the value goes out (the meter here wants the
  // enable first, and says so).
  meter.clearRequests();
  const CliRun locked = run_cli(on(meter, QStringList{"--json"} + write));
  // The unlocked run before this one does not help: its enable is used up, and the meter answers
  // with exception 4.
  QCOMPARE(locked.exitCode, 1);
  QCOMPARE(json_of(locked.out)["error"].toObject()["exceptionCode"].toInt(), 4);
  // After the refusal nothing is read back, so the value is the only request.
  QCOMPARE(meter.requests(), QStringList{"slave=1 function=6 address=28 value=5000"});

  // Without the code named on the command line nothing is sent.
  meter.clearRequests();
  const CliRun refused = run_cli(on(meter, {"raw-write", "28", "5000", "--unlock"}));
  QCOMPARE(refused.exitCode, 2);
  // --unlock alone is refused with status 2, and the message names the option that is missing.
  QVERIFY2(refused.err.contains("--write-enable CODE"), refused.describe());
  QCOMPARE(meter.requests(), QStringList{});
}

// Each program answers --help and --version without a display, names itself
// as it was started, and refuses what it does not take with a usage line.
void TestCliCommands::programs_name_themselves_and_need_no_display_data() {
  QTest::addColumn<QString>("program");  // in the build tree, or as installed
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("out");  // a pattern for standard output
  QTest::addColumn<QString>("err");  // a pattern for standard error

  // Ends the pattern right after the version, so further text on standard output would fail the
  // row.
  const QString version = R"(\d+\.\d+\.\d+\n$)";
  QTest::newRow("window version") << FLOWTOOL_PATH << QStringList{"--version"} << 0
                                  << "^flowtool " + version << "^$";
  // The dot matches line ends here, so the pattern reaches from the usage line to a word anywhere
  // below it.
  QTest::newRow("window help") << FLOWTOOL_PATH << QStringList{"--help"} << 0
                               << "^Usage: flowtool \\[--help \\| --version\\]\n.*XDG_CONFIG_HOME"
                               << "^$";
  QTest::newRow("window refuses other arguments")
      << FLOWTOOL_PATH << QStringList{"--port", "/dev/ttyUSB0"} << 2 << "^$"
      << "^flowtool: unexpected argument '--port'\nUsage: flowtool ";
  QTest::newRow("sim meter version")
      << SIM_METER_PATH << QStringList{"--version"} << 0 << "^sim_meter " + version << "^$";
  // A bare name is not run as it stands: the test makes a link of that name to the built
  // simulator.
  QTest::newRow("installed sim meter help")
      << "flowtool-sim-meter" << QStringList{"--help"} << 0
      << "^Usage: flowtool-sim-meter \\[OPTION\\]\\.\\.\\.\n.*--version"
      << "^$";
  QTest::newRow("installed sim meter error")
      << "flowtool-sim-meter" << QStringList{"--slave", "0"} << 2 << "^$"
      << "^flowtool-sim-meter: .*\nTry 'flowtool-sim-meter --help'\\.\n$";
  // The two negative lookaheads scan everything after the usage line: listing ports needs neither
  // a line nor a timeout, so its help must not offer them.
  QTest::newRow("ports help lists its own options")
      << FLOWTOOL_CLI_PATH << QStringList{"ports", "--help"} << 0
      << "^Usage: flowtool-cli ports \\[--json\\]\n(?!.*--port)(?!.*--timeout).*--json"
      << "^$";
}

void TestCliCommands::programs_name_themselves_and_need_no_display() {
  QFETCH(QString, program);
  QFETCH(QStringList, arguments);
  QFETCH(int, exitCode);
  QFETCH(QString, out);
  QFETCH(QString, err);
  QTemporaryDir directory;
  // The link leads to the same binary under its installed name. The expected texts differ from the
  // build tree's sim_meter, so the name has to come from how the program was started.
  if (program == "flowtool-sim-meter") {
    program = directory.filePath(program);
    QVERIFY(QFile::link(SIM_METER_PATH, program));
  }
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Without these variables a program that opened a window system before looking at its arguments
  // would fail. The platform setting goes too, as it could select a platform that needs no display
  // and hide that.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(name);
  process.setProcessEnvironment(environment);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(program, arguments);
  QVERIFY(process.waitForFinished(30000));
  const QString printed = QString::fromUtf8(process.readAllStandardOutput());
  const QString errors = QString::fromUtf8(process.readAllStandardError());
  // Both outputs in one text, as a failed pattern says little without what was printed.
  const QByteArray described = (printed + "--- stderr:\n" + errors).toUtf8();
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QVERIFY2(process.exitCode() == exitCode, described.constData());
  const auto options = QRegularExpression::DotMatchesEverythingOption;
  QVERIFY2(QRegularExpression(out, options).match(printed).hasMatch(), described.constData());
  QVERIFY2(QRegularExpression(err, options).match(errors).hasMatch(), described.constData());
}

// The meter hangs up at the probe after the one that found it.
void TestCliCommands::scan_keeps_the_meters_found_when_the_line_goes_data() {
  QTest::addColumn<bool>("json");
  QTest::newRow("text") << false;
  QTest::newRow("json") << true;
}

void TestCliCommands::scan_keeps_the_meters_found_when_the_line_goes() {
  QFETCH(bool, json);
  // Two answers are what it takes to find the meter, registers 51 and 53 at 19200 baud. The line
  // is gone at the third request, the probe at 9600.
  SimMeterProcess meter({"--slave", "3", "--hangup", "2"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const QStringList scan = {"scan", "--slaves", "3", "--bauds", "19200,9600"};
  const CliRun run = run_cli(on(meter, json ? QStringList{"--json"} + scan : scan));
  // Status 0, since a meter was found; that the search was cut short is told on standard error and
  // by "complete" in JSON.
  QVERIFY2(run.exitCode == 0, run.describe());
  QVERIFY2(run.err.contains("scan: stopped early; 1 meter found"), run.describe());
  if (json) {
    const QJsonObject document = json_of(run.out);
    QCOMPARE(document["meters"].toArray().size(), 1);
    QCOMPARE(document["meters"].toArray()[0].toObject()["slave"].toInt(), 3);
    // Compared as a JSON value, so a missing member does not pass for false.
    QCOMPARE(document["complete"], QJsonValue(false));
  } else {
    QCOMPARE(run.outLines(), QStringList{"3 19200 Virdal-K 01.06.02 1234"});
  }
}

void TestCliCommands::interrupted_scan_prints_what_it_found_data() {
  QTest::addColumn<bool>("json");
  // Each form is paired with another signal, which covers both signals and both forms in two rows.
  QTest::addColumn<int>("signal");
  QTest::newRow("text, Ctrl-C") << false << SIGINT;
  QTest::newRow("json, SIGTERM") << true << SIGTERM;
}

// Stopped once the probe after the meter found has gone out.
void TestCliCommands::interrupted_scan_prints_what_it_found() {
  QFETCH(bool, json);
  QFETCH(int, signal);
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // No slaves are named, so the scan goes on past the meter at slave 1. The silent slaves after it
  // take 200 ms each, which leaves time for the signal to arrive during the scan.
  const QStringList scan = {"scan", "--bauds", "19200", "--probe-timeout", "200"};
  LiveCli cli(on(meter, json ? QStringList{"--json"} + scan : scan));
  // The simulator also logs requests for other slaves. A probe of slave 2 shows that slave 1 has
  // been found and is done with.
  QTRY_VERIFY_WITH_TIMEOUT(meter.requests().contains("slave=2 function=3 address=51 count=1"),
                           20000);
  ::kill(static_cast<pid_t>(cli.process.processId()), signal);
  QVERIFY(cli.process.waitForFinished(10000));
  QCOMPARE(cli.process.exitStatus(), QProcess::NormalExit);
  // 130 is the shell's convention for a program ended by Ctrl-C, 128 + 2. SIGTERM gives the same
  // status here.
  QCOMPARE(cli.process.exitCode(), 130);
  const QString out = QString::fromUtf8(cli.process.readAllStandardOutput());
  const QString err = QString::fromUtf8(cli.process.readAllStandardError());
  QVERIFY2(err.contains("scan: interrupted; 1 meter found"), qPrintable(err));
  if (json) {
    const QJsonObject document = json_of(out);
    QCOMPARE(document["meters"].toArray().size(), 1);
    QCOMPARE(document["complete"], QJsonValue(false));
  } else {
    QCOMPARE(out, "1 19200 Virdal-K 01.06.02 1234\n");
  }
}

void TestCliCommands::interrupted_restore_lists_what_it_did_not_write_data() {
  QTest::addColumn<bool>("json");
  QTest::addColumn<int>("signal");
  QTest::newRow("text, Ctrl-C") << false << SIGINT;
  QTest::newRow("json, SIGTERM") << true << SIGTERM;
}

// Stopped while the meter takes its time over kq's write enable: kq's write
// is finished and read back, kf and dn are left and named.
void TestCliCommands::interrupted_restore_lists_what_it_did_not_write() {
  QFETCH(bool, json);
  QFETCH(int, signal);
  // The meter holds kq 0.57, kf 1, dn 50 and Type2. It answers the write to register 63 three
  // seconds late, which is the window for the signal.
  SimMeterProcess meter({"--set", "28=5700", "--set", "31=10000", "--set", "3=11", "--set", "26=1",
                         "--late", "3000@63"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  const QString file = directory.filePath("before.json");
  // kq, kf and dn differ from the meter and the field type does not, so three writes are due and
  // the fourth value must not appear in any list.
  QVERIFY(write_file(file, R"({"format": "flowtool-snapshot", "version": 1, "tool": "test",
      "time": "2026-12-16T09:30:00Z",
      "meter": {"slave": 1, "software": "Virdal-K", "version": "01.06.02",
                "versionNumber": 10602, "serialNumber": 1234},
      "parameters": {"kq": {"raw": 10000, "text": "1"}, "kf": {"raw": 20000, "text": "2"},
                     "dn": {"raw": 14, "text": "100"},
                     "field-type": {"raw": 1, "text": "Type2 2.500 Hz"}}})"));
  // The timeout of 5 s is longer than the delay of 3 s. With a shorter one the enable would fail
  // and the test would see a timeout in place of an interruption.
  const QStringList restore = {"--timeout", "5", "restore", file};
  LiveCli cli(on(meter, json ? QStringList{"--json"} + restore : restore));
  // The enable is logged while its answer is still held back, so the signal falls between the
  // enable and the value.
  QTRY_VERIFY_WITH_TIMEOUT(meter.requests().contains(kEnable), 20000);
  ::kill(static_cast<pid_t>(cli.process.processId()), signal);
  QVERIFY(cli.process.waitForFinished(20000));
  QCOMPARE(cli.process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(cli.process.exitCode(), 130);
  const QString out = QString::fromUtf8(cli.process.readAllStandardOutput());
  const QString err = QString::fromUtf8(cli.process.readAllStandardError());
  // The value for kq still goes out after the signal, so the enable is not left open. No enable
  // for kf follows.
  QCOMPARE(writes_in(meter.requests()),
           (QStringList{kEnable, "slave=1 function=6 address=28 value=10000"}));
  QVERIFY2(err.contains("restore: interrupted; not written: kf 1 -> 2, dn 50 -> 100\n"),
           qPrintable(err));
  if (json) {
    const QJsonObject document = json_of(out);
    const QJsonArray written = document["written"].toArray();
    // The one finished write, with the result of its read-back under "matches".
    QCOMPARE(written.size(), 1);
    QCOMPARE(written[0].toObject()["name"].toString(), "kq");
    QCOMPARE(written[0].toObject()["matches"], QJsonValue(true));
    const QJsonArray left = document["notWritten"].toArray();
    // Two and not three: the field type was equal from the start, so it was not left undone.
    QCOMPARE(left.size(), 2);
    QCOMPARE(left[0].toObject()["name"].toString(), "kf");
    // Both sides are given as raw numbers, what the meter still holds and what the snapshot
    // wanted, so the rest can be done later.
    QCOMPARE(left[0].toObject()["meter"].toObject()["raw"].toInt(), 10000);
    QCOMPARE(left[0].toObject()["snapshot"].toObject()["raw"].toInt(), 20000);
    QCOMPARE(left[1].toObject()["name"].toString(), "dn");
  } else {
    // Standard output lists only what was written; what was left is on standard error.
    QCOMPARE(out, "kq 0.57 -> 1\n");
  }
}

void TestCliCommands::usage_errors_are_one_line_and_a_hint_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("named");

  // Neither --port nor --tcp is given, so the message names what is needed.
  QTest::newRow("no line") << QStringList{"info"} << "--port";
  QTest::newRow("baud over tcp") << QStringList{"--tcp", "127.0.0.1", "--baud", "9600", "info"}
                                 << "--baud";
  // The port "p" is a mere placeholder: the slave is refused before it would be opened. A port
  // that failed to open would give status 1, not 2.
  QTest::newRow("slave") << QStringList{"--port", "p", "--slave", "300", "info"} << "'300'";
  // A number with a unit is refused as a whole instead of being read as 0.2.
  QTest::newRow("timeout") << QStringList{"--port", "p", "--timeout", "0.2s", "info"} << "'0.2s'";
  QTest::newRow("command") << QStringList{"--port", "p", "reed"} << "'reed'";
}

// Runs without a simulator, since these arguments must be refused before any line is used.
void TestCliCommands::usage_errors_are_one_line_and_a_hint() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, named);
  const CliRun run = run_cli(arguments);
  QCOMPARE(run.exitCode, 2);
  QCOMPARE(run.out, QString());
  QCOMPARE(run.errLines().size(), 2);
  QVERIFY2(run.errLines()[0].contains(named), run.describe());
  // The hint is the same for each mistake, so the first line is the one that has to name the
  // culprit.
  QCOMPARE(run.errLines()[1], "Try 'flowtool-cli --help'.");
}

void TestCliCommands::help_and_version() {
  const CliRun help = run_cli({"--help"});
  QCOMPARE(help.exitCode, 0);
  // Samples from different parts of the help: commands, options and the exit statuses that scripts
  // rely on.
  for (const char* part : {"ports", "restore FILE [--dry-run] [--force]", "--tcp HOST[:PORT]",
                           "Exit status:", "3  a difference"})
    QVERIFY2(help.out.contains(part), part);
  // Help for a single command needs neither the line nor the NAME and VALUE that the command
  // itself requires.
  const CliRun write = run_cli({"write", "--help"});
  QCOMPARE(write.exitCode, 0);
  QVERIFY(write.out.startsWith("Usage: flowtool-cli [OPTION]... write NAME VALUE\n"));
  const CliRun version = run_cli({"--version"});
  QCOMPARE(version.exitCode, 0);
  QVERIFY(QRegularExpression(R"(^flowtool-cli \d+\.\d+\.\d+\n$)").match(version.out).hasMatch());
}

// Starts a QCoreApplication without a GUI, enough for the child processes and the process id used
// above, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCliCommands)
#include "test_cli_commands.moc"

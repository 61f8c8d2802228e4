// The simulated meter's command line and process life: usage, argument
// errors, the printed port path, the link, and a clean end on a signal.

#include <signal.h>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "sim_meter_process.h"

// Starts the meter program as a child process and judges it from outside, by exit code, standard
// output, standard error and the symbolic link it makes to its port. Refused arguments must end it
// with code 2, one error text and nothing on standard output, where a successful start prints the
// port path. Tests of a running meter first wait for that path or for the link, and only then
// signal it or let its parent end. The last test checks that the process helper used by the other
// test programs passes a failed start on.
class TestSimMeterCommandLine : public QObject {
  Q_OBJECT

 private slots:
  void help_describes_every_option();
  void bad_arguments_exit_with_two_data();
  void bad_arguments_exit_with_two();
  void tcp_refuses_what_only_a_line_has_data();
  void tcp_refuses_what_only_a_line_has();
  void prints_port_and_removes_link_on_signal_data();
  void prints_port_and_removes_link_on_signal();
  void stops_when_its_starter_dies();
  void prints_the_seed_it_drew();
  void process_helper_reports_failed_start();
};

void TestSimMeterCommandLine::help_describes_every_option() {
  QProcess meter;
  meter.start(SIM_METER_PATH, {"--help"});
  QVERIFY(meter.waitForFinished(5000));
  QCOMPARE(meter.exitCode(), 0);
  const QString usage = QString::fromUtf8(meter.readAllStandardOutput());
  // The search is for plain substrings, but the leading dashes keep similar names apart:
  // "--rtu-tcp" does not contain "--tcp", nor "--wrong-slave" "--slave".
  for (const char* option : {"--link",          "--slave",      "--write-enable",
                             "--set",           "--flow",       "--request-log",
                             "--baud",          "--framing",    "--silent",
                             "--late",          "--exception",  "--bad-crc",
                             "--wrong-slave",   "--garbage",    "--hangup",
                             "--ignore-writes", "--answer-log", "--tcp",
                             "--random-fault",  "--seed",       "--distinct-values",
                             "--volume-rate",   "--at-once",    "--rtu-tcp"}) {
    QVERIFY2(usage.contains(option), option);
  }
}

// Each row has one reason to be refused. Several sit just past a limit: 65536 for a 16-bit
// register, 248 after the highest Modbus slave address 247, 1001 per mille, and 4294967296, which
// is 2 to the power of 32, for the seed.
void TestSimMeterCommandLine::bad_arguments_exit_with_two_data() {
  QTest::addColumn<QStringList>("arguments");

  QTest::newRow("unknown option") << QStringList{"--bogus"};
  QTest::newRow("positional argument") << QStringList{"4112"};
  QTest::newRow("missing value") << QStringList{"--late"};
  QTest::newRow("not a number") << QStringList{"--late", "12x"};
  QTest::newRow("negative delay") << QStringList{"--late", "-5"};
  QTest::newRow("empty scope") << QStringList{"--silent@"};
  QTest::newRow("bad scope") << QStringList{"--exception", "4@28,x"};
  QTest::newRow("reversed range") << QStringList{"--bad-crc@4115-4112"};
  QTest::newRow("scope of slave 0") << QStringList{"--silent@0:51"};
  QTest::newRow("scope of a slave without registers") << QStringList{"--silent@3:"};
  // An option with a value takes its scope in the value, as in "--late 100@4112", not in its name.
  QTest::newRow("scope on the name of a valued option") << QStringList{"--late@4112", "100"};
  QTest::newRow("exception code 0") << QStringList{"--exception", "0"};
  QTest::newRow("pin without value") << QStringList{"--set", "4112"};
  QTest::newRow("pin of write-only register") << QStringList{"--set", "63=1"};
  QTest::newRow("pin of unmapped register") << QStringList{"--set", "4116=1"};
  QTest::newRow("pin too large") << QStringList{"--set", "4112=65536"};
  QTest::newRow("slave 0") << QStringList{"--slave", "0"};
  QTest::newRow("slave 248") << QStringList{"--slave", "248"};
  QTest::newRow("slave listed twice") << QStringList{"--slave", "3,17,3"};
  QTest::newRow("slave list ending in a comma") << QStringList{"--slave", "3,"};
  QTest::newRow("pin for a slave not served") << QStringList{"--slave", "3,17", "--set", "5:53=1"};
  QTest::newRow("pin for slave 0") << QStringList{"--set", "0:53=1"};
  // 0x10000 is 65536, one more than a register can hold.
  QTest::newRow("write-enable too large") << QStringList{"--write-enable", "0x10000"};
  QTest::newRow("framing") << QStringList{"--baud", "9600", "--framing", "9N1"};
  QTest::newRow("baud 0") << QStringList{"--baud", "0"};
  QTest::newRow("baud that no terminal has") << QStringList{"--baud", "12345"};
  // wrong-slave exists as a fixed fault but is not among the kinds that can be drawn.
  QTest::newRow("random fault of an unknown kind")
      << QStringList{"--random-fault", "wrong-slave:5"};
  QTest::newRow("random fault per-mille over 1000") << QStringList{"--random-fault", "silent:1001"};
  QTest::newRow("random delay missing") << QStringList{"--random-fault", "late:5"};
  QTest::newRow("random fault with an argument it has not")
      << QStringList{"--random-fault", "garbage:5:1"};
  QTest::newRow("random exception code 0") << QStringList{"--random-fault", "exception:5:0"};
  QTest::newRow("seed too large") << QStringList{"--seed", "4294967296"};
  // Both options decide what registers hold, so they exclude each other.
  QTest::newRow("pin with distinct values") << QStringList{"--distinct-values", "--set", "53=1"};
  QTest::newRow("volume rate 0") << QStringList{"--volume-rate", "0"};
  QTest::newRow("volume rate not a number") << QStringList{"--volume-rate", "fast"};
  QTest::newRow("volume rate with distinct values")
      << QStringList{"--distinct-values", "--volume-rate", "25"};
  QTest::newRow("answers at once at a line's pace") << QStringList{"--at-once", "--baud", "19200"};
}

void TestSimMeterCommandLine::bad_arguments_exit_with_two() {
  QFETCH(QStringList, arguments);
  QTemporaryDir directory;
  const QString link = directory.filePath("port");

  QProcess meter;
  // Every row also asks for a link, so that the test can show that a refused start leaves none
  // behind.
  meter.start(SIM_METER_PATH, QStringList{"--link", link} + arguments);
  // A meter that wrongly accepted its arguments would keep running, so the row fails here after
  // five seconds.
  QVERIFY(meter.waitForFinished(5000));
  // Tells an orderly exit from a crash, for which the exit code would mean nothing.
  QCOMPARE(meter.exitStatus(), QProcess::NormalExit);
  QCOMPARE(meter.exitCode(), 2);
  QVERIFY(meter.readAllStandardOutput().isEmpty());
  QVERIFY(meter.readAllStandardError().startsWith("sim_meter: "));
  // isSymLink looks at the link itself, so it would also find one whose target is already gone.
  QVERIFY(!QFileInfo(link).isSymLink());
}

void TestSimMeterCommandLine::tcp_refuses_what_only_a_line_has_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("named");  // in the error line

  // Port 0 asks the system for a free port, so these rows cannot collide with a port in use.
  const QStringList tcp = {"--tcp", "127.0.0.1:0"};
  QTest::newRow("link") << QStringList{"--link", "/tmp/never-made"} + tcp << "--link";
  // This row and the next put the refused option before and after --tcp, so the check may not
  // depend on the order of arguments.
  QTest::newRow("baud, given first") << QStringList{"--baud", "9600"} + tcp << "--baud";
  QTest::newRow("framing, given last") << tcp + QStringList{"--framing", "8E1"} << "--framing";
  QTest::newRow("bad CRC") << tcp + QStringList{"--bad-crc"} << "--bad-crc";
  QTest::newRow("answers at once") << tcp + QStringList{"--at-once"} << "--at-once";
  QTest::newRow("bad CRC with a scope") << tcp + QStringList{"--bad-crc@53"} << "--bad-crc";
  // The garbage rule comes first and is acceptable over TCP; the error has to name the second
  // rule, bad-crc.
  QTest::newRow("random bad CRC") << tcp + QStringList{"--random-fault", "garbage:5",
                                                       "--random-fault", "bad-crc:5"}
                                  << "--random-fault bad-crc";
  // The address must be a numeric IPv4 one, so even localhost is refused.
  QTest::newRow("host name") << QStringList{"--tcp", "localhost:0"} << "localhost:0";
  QTest::newRow("no port") << QStringList{"--tcp", "127.0.0.1"} << "127.0.0.1";
  QTest::newRow("port too large") << QStringList{"--tcp", "127.0.0.1:65536"} << "65536";
  // RTU frames over TCP keep the frame faults but have no terminal.
  const QStringList rtuTcp = {"--rtu-tcp", "127.0.0.1:0"};
  QTest::newRow("RTU over TCP: link")
      << rtuTcp + QStringList{"--link", "/tmp/never-made"} << "--link";
  QTest::newRow("RTU over TCP: baud") << QStringList{"--baud", "9600"} + rtuTcp << "--baud";
  // With both transports given, the error is reported under --rtu-tcp and names --tcp as the
  // option that does not fit.
  QTest::newRow("RTU over TCP and Modbus TCP")
      << rtuTcp + QStringList{"--tcp", "127.0.0.1:0"} << "--tcp";
  QTest::newRow("RTU over TCP: host name")
      << QStringList{"--rtu-tcp", "localhost:0"} << "wants an IPv4 address";
}

void TestSimMeterCommandLine::tcp_refuses_what_only_a_line_has() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, named);

  QProcess meter;
  meter.start(SIM_METER_PATH, arguments);
  QVERIFY(meter.waitForFinished(5000));
  QCOMPARE(meter.exitStatus(), QProcess::NormalExit);
  QCOMPARE(meter.exitCode(), 2);
  QVERIFY(meter.readAllStandardOutput().isEmpty());
  // Only the first line is examined, so further lines on standard error do no harm.
  const QString error = QString::fromUtf8(meter.readAllStandardError()).section('\n', 0, 0);
  const QString option = arguments.contains("--rtu-tcp") ? "--rtu-tcp" : "--tcp";
  // The line must open with the transport option and then name the offender. In the row with both
  // transports the prefix "--rtu-tcp" cannot satisfy the search for "--tcp" by itself.
  QVERIFY2(error.startsWith("sim_meter: " + option + ": ") && error.contains(named),
           qPrintable(error));
}

void TestSimMeterCommandLine::prints_port_and_removes_link_on_signal_data() {
  QTest::addColumn<int>("signal");
  QTest::newRow("SIGTERM") << int(SIGTERM);
  QTest::newRow("SIGINT") << int(SIGINT);
}

void TestSimMeterCommandLine::prints_port_and_removes_link_on_signal() {
  QFETCH(int, signal);
  QTemporaryDir directory;
  const QString link = directory.filePath("port");

  QProcess meter;
  meter.start(SIM_METER_PATH, {"--link", link});
  QVERIFY(meter.waitForStarted(5000));
  // The printed path is the sign that the meter is ready. A signal sent earlier could arrive
  // before it has set up its handling.
  QVERIFY(meter.waitForReadyRead(5000));
  const QString printed = QString::fromUtf8(meter.readLine()).trimmed();
  QVERIFY2(printed.startsWith("/dev/pts/"), qPrintable(printed));
  // The link has to exist by the time the path is printed, since it is checked without any further
  // wait.
  QCOMPARE(QFileInfo(link).symLinkTarget(), printed);

  kill(static_cast<pid_t>(meter.processId()), signal);
  QVERIFY(meter.waitForFinished(5000));
  // A process killed by the signal's default action would count as a crash, so a normal exit with
  // code 0 shows that the meter handled it.
  QCOMPARE(meter.exitStatus(), QProcess::NormalExit);
  QCOMPARE(meter.exitCode(), 0);
  QVERIFY(!QFileInfo(link).isSymLink());
}

void TestSimMeterCommandLine::stops_when_its_starter_dies() {
  QTemporaryDir directory;
  const QString link = directory.filePath("port");
  // The shell starts the meter, waits for its link and ends; the meter must follow it.
  const QString script =
      "'%1' --exit-with-parent --link '%2' >/dev/null &\n"
      "for i in $(seq 100); do [ -L '%2' ] && break; sleep 0.05; done\n"
      "[ -L '%2' ]\n";
  QProcess starter;
  // The loop polls up to 100 times with 0.05 s between, about 5 s, well within the 10 s allowed
  // below. The final test of the link sets the shell's exit code. Both paths go into one arg call,
  // so a percent sign in the first is not taken for a placeholder.
  starter.start("/bin/sh", {"-c", script.arg(SIM_METER_PATH, link)});
  QVERIFY(starter.waitForFinished(10000));
  QCOMPARE(starter.exitCode(), 0);  // the link was there
  // The meter is the shell's child, so the test has no process object for it and takes the
  // vanished link as the sign of its end. It polls because the meter notices the shell's death
  // only some time later.
  QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo(link).isSymLink(), 5000);
}

// Without --seed the random faults still replay: the seed is on standard error.
void TestSimMeterCommandLine::prints_the_seed_it_drew() {
  QTemporaryDir directory;
  QProcess meter;
  // A random fault is needed here, because it is what calls for a seed; at 5 per mille it plays no
  // further part.
  meter.start(SIM_METER_PATH, {"--random-fault", "silent:5", "--link", directory.filePath("port")});
  // Waits for the port path on standard output, so that the signal reaches a meter that is up.
  QVERIFY(meter.waitForReadyRead(5000));
  kill(static_cast<pid_t>(meter.processId()), SIGTERM);
  QVERIFY(meter.waitForFinished(5000));
  const QString errors = QString::fromUtf8(meter.readAllStandardError());
  // The pattern is anchored at both ends, so the seed line must be all that standard error holds.
  QVERIFY2(QRegularExpression("^sim_meter: random faults drawn with --seed \\d+\n$")
               .match(errors)
               .hasMatch(),
           qPrintable(errors));
}

void TestSimMeterCommandLine::process_helper_reports_failed_start() {
  // Slave 300 is out of range, so the program ends instead of opening a port. The helper must then
  // report not running and carry the program's own message, which names the option.
  SimMeterProcess meter({"--slave", "300"});
  QVERIFY(!meter.isRunning());
  QVERIFY2(meter.errorString().contains("--slave"), qPrintable(meter.errorString()));
}

QTEST_GUILESS_MAIN(TestSimMeterCommandLine)
#include "test_sim_meter_command_line.moc"

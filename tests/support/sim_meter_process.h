#pragma once
// The simulated meter (tools/sim_meter) as a child process of a test.
//
// The constructor starts sim_meter with a fresh temporary directory for its
// link and its request log, adds the given arguments, and waits (at most five
// seconds) until the link to the tool's end of the pseudo-terminal exists. The
// destructor stops the process by its pid: SIGTERM, then SIGKILL if it has not
// ended within three seconds.
//
//   SimMeterProcess meter({"--set", "4112=16712", "--set", "4113=0"});
//   QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
//   ... open meter.portPath() as the serial port and talk Modbus RTU ...
//   QCOMPARE(meter.requests(), QStringList{"slave=1 function=3 address=4112 count=2"});
//
// SimMeterProcess::tcp starts it as a Modbus TCP server on 127.0.0.1 at a port
// that the system picks, and waits until it has printed that address:
//
//   SimMeterProcess meter = SimMeterProcess::tcp({"--slave", "3"});
//   ... connect to meter.tcpAddress() ("127.0.0.1:PORT"), unit id 3 ...
//
// Request log lines (one per request received, written before the answer):
//   slave=1 function=3 address=4112 count=2
//   slave=1 function=6 address=63 value=42330
//   slave=1 function=16                       (other functions)
// Requests for other slave addresses are recorded in the same way.
// The answer log has one line per request for the meter: the request line,
// " -> " and what the meter did ("values=1234", "echo", "exception=2",
// "silent", ...; see `sim_meter --help`).
// `sim_meter --help` lists the arguments (register pins, faults, line timing).

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

//
// SimMeterProcess::rtuTcp serves RTU frames over TCP in the same way, as a
// serial device server in raw mode; given a port, on that port (a meter that
// comes back where the one before it was).
class SimMeterProcess {
 public:
  explicit SimMeterProcess(const QStringList& arguments = {});
  // The meter as a Modbus TCP server (the arguments must not be line options).
  static SimMeterProcess tcp(const QStringList& arguments = {});
  // The meter serving RTU frames over TCP on 127.0.0.1 at `port` (0: one
  // that the system picks).
  static SimMeterProcess rtuTcp(const QStringList& arguments = {}, int port = 0);
  ~SimMeterProcess();
  SimMeterProcess(const SimMeterProcess&) = delete;
  SimMeterProcess& operator=(const SimMeterProcess&) = delete;

  // True while the simulator runs; false when it failed to start or has ended.
  bool isRunning();
  // Why the simulator did not start or ended, with its own error output.
  QString errorString() const { return error_; }

  // The stable path (a symbolic link) to open as the serial port; empty over TCP.
  QString portPath() const { return linkPath_; }
  // "127.0.0.1:PORT" of a meter started by tcp() or rtuTcp(); empty otherwise.
  QString tcpAddress() const { return tcpAddress_; }

  // The request log, one entry per request, oldest first.
  QStringList requests() const;
  void clearRequests();
  // The answer log, one entry per request for the meter, oldest first.
  QStringList answers() const;
  // The files behind requests() and answers(), for a long run that reads
  // only what was appended since its last look.
  QString requestLogPath() const { return logPath_; }
  QString answerLogPath() const { return answerLogPath_; }

  pid_t pid() const { return pid_; }
  // Waits for the simulator to end by itself (e.g. after --hangup); true when it has.
  bool waitForExit(int milliseconds);
  // SIGTERM, then SIGKILL after three seconds; the destructor calls it.
  void stop();

 private:
  enum class Transport { kTerminal, kTcp, kRtuTcp };
  SimMeterProcess(Transport transport, const QStringList& arguments, int port = 0);

  bool start(const QStringList& arguments);
  bool waitUntilReady(Transport transport);
  QString printedLine() const;
  bool reap(bool block);
  QString simulatorErrors() const;

  QTemporaryDir directory_;
  QString linkPath_;
  QString logPath_;
  QString answerLogPath_;
  QString tcpAddress_;
  pid_t pid_ = -1;
  bool ended_ = false;
  QString error_;
};

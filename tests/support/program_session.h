#pragma once
// The real program with its main window, connected over a pseudo-terminal to
// a simulated meter of its own, and the console captured from the moment the
// connection stands. Console lines are compared only after finishConsole(),
// so that a failing comparison is printed, not captured.

#include <QPair>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "app/program.h"
#include "console_capture.h"
#include "sim_meter_process.h"

class ProgramSession {
 public:
  // Connected: the meter's port chosen and connected, response timeout 1 s.
  // NotConnected: nothing chosen, response timeout 1 s. PortStored: the
  // meter's port and `stored` are in the settings store at start-up, as an
  // operator's earlier run left them; nothing is pressed.
  enum class Line { Connected, NotConnected, PortStored };

  explicit ProgramSession(const QStringList& meterArguments = {}, Line line = Line::Connected,
                          const QVariantMap& stored = {});

  // True when the meter runs and, if asked, the port is open with a master.
  bool ready() const { return ready_; }
  QString whyNotReady() const { return whyNotReady_; }

  Program& program() { return program_; }
  ProgramState& state() { return program_.state(); }
  SimMeterProcess& meter() { return meter_; }

  void press(const QString& key);
  void type(const QString& key, const QString& text);
  QString text(const QString& key);
  // The requests the meter received since the connection stood.
  QStringList requests() const { return meter_.requests(); }

  // Forgets what the console and the meter saw so far (after a set-up step).
  void forgetSoFar();
  // The console lines (without the Modbus trace) written since the connection
  // stood; ends the capture.
  QStringList finishConsole();

 private:
  void connect();

  SimMeterProcess meter_;
  Program program_;
  std::optional<ConsoleCapture> console_;
  QStringList finished_;
  bool ready_ = false;
  QString whyNotReady_;
};

// Whether `actual` has the lines of `expected`, where an expected line ending
// in '*' stands for any line that starts with the text before it (failure
// texts come from the line layer and are not compared).
bool lines_match(const QStringList& actual, const QStringList& expected);
// The register pins of the simulated meter, as its command-line arguments.
QStringList pins(const QList<QPair<int, int>>& registers);

// Request log lines of the simulated meter.
QString read_request(int slave, int address, int count);
QString write_request(int slave, int address, int value);

#define REQUIRE_READY(session) QVERIFY2((session).ready(), qPrintable((session).whyNotReady()))

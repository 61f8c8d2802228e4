/*
 * Brings up a simulated meter and the program together in one constructor; if the meter or the
 * connection fails, ready_ stays false and whyNotReady_ tells the reason. The settings are stored
 * and the capture is started before startUp(), and both logs are emptied at the end, so a test
 * sees only what its own steps cause. finishConsole() ends the capture and keeps the lines, so a
 * second call returns the same ones.
 */
#include "program_session.h"

#include "app/element_keys.h"
#include "app/settings_table.h"
#include "link/serial_port.h"
#include "program_driver.h"
#include "settings_fixture.h"

namespace key = element_key;

namespace {

// Fault tests wait out the response timeout; one second is the shortest the
// settings allow.
constexpr int kTestResponseTimeout = 1;

}  // namespace

ProgramSession::ProgramSession(const QStringList& meterArguments, Line line,
                               const QVariantMap& stored)
    : meter_(meterArguments) {
  clear_settings_store();
  if (line == Line::PortStored) {
    QVariantMap values = stored;
    // Set after `stored` is copied, so the meter's port wins over a port given there.
    values[setting::kComport.key] = meter_.portPath();
    store_settings(values);
  }
  console_.emplace();
  program_.startUp();
  // Changed in memory after start-up; with PortStored the timeout stays as start-up left it.
  if (line != Line::PortStored) program_.state().settings.mbtimeout = kTestResponseTimeout;
  if (!meter_.isRunning()) {
    whyNotReady_ = meter_.errorString();
    return;
  }
  if (line == Line::Connected) {
    connect();
    if (!ready_) return;
  }
  ready_ = true;
  meter_.clearRequests();
  console_->clear();
}

void ProgramSession::connect() {
  choose_port(program_, meter_.portPath());
  press(key::kConnectButton);
  const ProgramState& s = program_.state();
  ready_ = s.connectstatus() && s.link.master();
  if (!ready_) whyNotReady_ = "no connection: " + console_->consoleLines().join(" | ");
}

void ProgramSession::press(const QString& key) { ::press(program_, key); }

void ProgramSession::type(const QString& key, const QString& text) {
  type_into(program_, key, text);
}

QString ProgramSession::text(const QString& key) { return text_of(program_, key); }

void ProgramSession::forgetSoFar() {
  // After finishConsole() there is no capture to clear, but the meter's log is still emptied.
  if (console_) console_->clear();
  meter_.clearRequests();
}

QStringList ProgramSession::finishConsole() {
  if (console_) {
    // The lines are taken before reset(), which restores standard output and drops the captured
    // file.
    finished_ = console_->consoleLines();
    console_.reset();
  }
  return finished_;
}

QString read_request(int slave, int address, int count) {
  return QString("slave=%1 function=3 address=%2 count=%3").arg(slave).arg(address).arg(count);
}

QString write_request(int slave, int address, int value) {
  return QString("slave=%1 function=6 address=%2 value=%3").arg(slave).arg(address).arg(value);
}

bool lines_match(const QStringList& actual, const QStringList& expected) {
  if (actual.size() != expected.size()) return false;
  for (qsizetype i = 0; i < actual.size(); ++i) {
    const QString& want = expected[i];
    // "Ошибка: *" accepts "Ошибка: timeout" and also a bare "Ошибка: "; without the star the lines
    // must be equal.
    const bool matches =
        want.endsWith('*') ? actual[i].startsWith(want.chopped(1)) : actual[i] == want;
    if (!matches) return false;
  }
  return true;
}

QStringList pins(const QList<QPair<int, int>>& registers) {
  QStringList arguments;
  // The pair {4112, 16712} becomes the two arguments "--set" and "4112=16712".
  for (const auto& [address, value] : registers)
    arguments << "--set" << QString("%1=%2").arg(address).arg(value);
  return arguments;
}

// Two programs on one serial line take each other's answers, so a port that
// another program holds is refused before anything on the line changes; a
// port the user may not open says why and what would cure it.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <functional>
#include <string>

#include "link/port_lock.h"
#include "link/serial_port.h"
#include "sim_meter_process.h"

namespace {

// Runs `work` in a child process, as the user `nobody` when asked, and
// returns the text it sent back.
QString in_child(const std::function<std::string()>& work, bool asNobody = false) {
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    std::string answer;
    if (asNobody) {
      const passwd* nobody = ::getpwnam("nobody");
      if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
          ::setuid(nobody->pw_uid) != 0)
        answer = "cannot become nobody";
    }
    if (answer.empty()) answer = work();
    [[maybe_unused]] const ssize_t sent = ::write(channel[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string answer;
  char buffer[512];
  ssize_t n = 0;
  while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) answer.append(buffer, n);
  ::close(channel[0]);
  ::waitpid(pid, nullptr, 0);
  return QString::fromStdString(answer);
}

LineSettingsInput line_at(const QString& path, const char* baud) {
  return {baud, path.toStdString(), "1", "8", "N", "0"};
}

// The reason of a failed open, as a word for the outcome text.
std::string reason_word(FailureKind kind) {
  switch (kind) {
    case FailureKind::PortInUse:
      return "in use";
    case FailureKind::PermissionDenied:
      return "permission";
    case FailureKind::OpenFailed:
      return "open failed";
    default:
      return "other reason";
  }
}

// Opens a port of its own on `path` and reports the outcome: "opened", or
// the failure's reason and text.
std::string try_open(const QString& path, const char* baud) {
  SerialPort port;
  if (auto configured = port.configure(line_at(path, baud)); !configured)
    return configured.failure().text;
  const auto opened = port.open();
  if (opened) return "opened";
  return reason_word(opened.failure().kind) + ": " + opened.failure().text;
}

speed_t line_speed(const SerialPort& port) {
  termios attributes{};
  tcgetattr(modbus_get_socket(port.context()), &attributes);
  return cfgetospeed(&attributes);
}

// The pseudo-terminal behind the meter's link.
QString terminal_of(const SimMeterProcess& meter) {
  return QFileInfo(meter.portPath()).symLinkTarget();
}

}  // namespace

class TestPortClaim : public QObject {
  Q_OBJECT

 private slots:
  void busy_port_is_refused_and_the_holder_keeps_its_speed();
  void exclusive_mode_holds_off_users_until_close();
  void permission_denied_for_real();
  void missing_device_is_a_failed_open();
  void failure_texts_name_the_cause_data();
  void failure_texts_name_the_cause();
};

void TestPortClaim::busy_port_is_refused_and_the_holder_keeps_its_speed() {
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  SerialPort holder;
  QVERIFY(holder.configure(line_at(meter.portPath(), "19200")).ok());
  QVERIFY(holder.open().ok());

  const QString refused = in_child([&] { return try_open(meter.portPath(), "9600"); });
  QCOMPARE(refused, QString("in use: port %1 is in use by another program (process %2)")
                        .arg(meter.portPath())
                        .arg(::getpid()));
  QCOMPARE(line_speed(holder), speed_t(B19200));

  QVERIFY(holder.close().ok());
  QCOMPARE(in_child([&] { return try_open(meter.portPath(), "9600"); }), QString("opened"));
}

// The terminal's exclusive mode keeps normal users off while the port is
// held, and is cleared when it is closed: the meter keeps its end of the
// terminal, so the terminal itself is never closed and would stay exclusive.
void TestPortClaim::exclusive_mode_holds_off_users_until_close() {
  if (::geteuid() != 0) QSKIP("acting as another user needs root");
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const QString terminal = terminal_of(meter);
  QCOMPARE(::chmod(terminal.toLocal8Bit().constData(), 0666), 0);
  SerialPort holder;
  QVERIFY(holder.configure(line_at(terminal, "19200")).ok());
  QVERIFY(holder.open().ok());

  const auto attempt = [&] { return in_child([&] { return try_open(terminal, "9600"); }, true); };
  QCOMPARE(attempt(), QString("in use: port %1 is in use by another program (process %2)")
                          .arg(terminal)
                          .arg(::getpid()));
  QVERIFY(holder.close().ok());
  QCOMPARE(attempt(), QString("opened"));
}

// A pseudo-terminal belongs to the terminal group, which may only write to
// it: joining that group cures nothing, so no cure is offered.
void TestPortClaim::permission_denied_for_real() {
  if (::geteuid() != 0) QSKIP("acting as another user needs root");
  SimMeterProcess meter;
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const QString terminal = terminal_of(meter);
  QCOMPARE(::chmod(terminal.toLocal8Bit().constData(), 0620), 0);

  QCOMPARE(in_child([&] { return try_open(terminal, "19200"); }, true),
           QString("permission: could not open port %1: Permission denied").arg(terminal));
}

void TestPortClaim::missing_device_is_a_failed_open() {
  QTemporaryDir dir;
  const QString path = dir.filePath("ttyUSB9");
  QCOMPARE(QString::fromStdString(try_open(path, "19200")),
           QString("open failed: could not open port %1: No such file or directory").arg(path));
}

void TestPortClaim::failure_texts_name_the_cause_data() {
  QTest::addColumn<int>("error");
  QTest::addColumn<QString>("group");
  QTest::addColumn<bool>("groupMayReadWrite");
  QTest::addColumn<QString>("text");

  const QString port = "could not open port /dev/ttyUSB0: ";
  const QString cure =
      "; the port belongs to the group 'dialout', which may read and write it: add the user to "
      "it (sudo adduser ivan dialout) and log in again";
  QTest::newRow("denied, the group may read and write")
      << EACCES << "dialout" << true << port + "Permission denied" + cure;
  QTest::newRow("not permitted, the group may read and write")
      << EPERM << "dialout" << true << port + "Operation not permitted" + cure;
  QTest::newRow("denied, the group may only write")
      << EACCES << "dialout" << false << port + "Permission denied";
  QTest::newRow("denied, terminal group") << EACCES << "tty" << true << port + "Permission denied";
  QTest::newRow("denied, group unknown") << EACCES << "" << true << port + "Permission denied";
  QTest::newRow("no such port") << ENOENT << "dialout" << true
                                << port + "No such file or directory";
  QTest::newRow("held in exclusive mode")
      << EBUSY << "dialout" << true << "port /dev/ttyUSB0 is in use by another program";
}

void TestPortClaim::failure_texts_name_the_cause() {
  QFETCH(int, error);
  QFETCH(QString, group);
  QFETCH(bool, groupMayReadWrite);
  QFETCH(QString, text);
  const DeviceAccess access{group.toStdString(), groupMayReadWrite, "ivan"};
  QCOMPARE(QString::fromStdString(open_failure_text("/dev/ttyUSB0", error, access)), text);
}

QTEST_GUILESS_MAIN(TestPortClaim)
#include "test_port_claim.moc"

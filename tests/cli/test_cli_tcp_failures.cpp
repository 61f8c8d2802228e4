// Failures of a TCP connection in plain words, for Modbus TCP and for RTU
// frames over TCP alike: a gateway that takes no connection within
// --timeout, nothing listening at the port, a host that is not found, and a
// gateway that closes the connection. Only loopback addresses.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtTest>
#include <vector>

#include "cli_process.h"
#include "sim_meter_process.h"

namespace {

// A listening socket on 127.0.0.1 whose queue of connections waiting to be
// accepted is full: the system then drops further connection requests, as a
// gateway that is not there would leave them unanswered.
class FullListener {
 public:
  FullListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    for (int i = 0; i < 2; ++i) {
      const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      (void)::connect(client, reinterpret_cast<sockaddr*>(&address), length);
      clients_.push_back(client);
    }
  }
  ~FullListener() {
    for (const int client : clients_) ::close(client);
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> clients_;
};

// A loopback port that nothing listens at.
int closed_port() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  return ntohs(address.sin_port);
}

// Each failure in the words of a Modbus TCP connect, whether the connection
// carries Modbus TCP or RTU frames (a serial device server in raw mode).
void add_transports() {
  QTest::addColumn<QString>("option");
  QTest::newRow("Modbus TCP") << "--tcp";
  QTest::newRow("RTU over TCP") << "--rtu-tcp";
}

}  // namespace

class TestCliTcpFailures : public QObject {
  Q_OBJECT

 private slots:
  void connect_without_answer_names_the_address_and_the_timeout_data() { add_transports(); }
  void connect_without_answer_names_the_address_and_the_timeout();
  void nothing_listening_is_a_refused_connection_data() { add_transports(); }
  void nothing_listening_is_a_refused_connection();
  void unknown_host_is_not_found_data() { add_transports(); }
  void unknown_host_is_not_found();
  void gateway_closing_the_connection_says_so_data();
  void gateway_closing_the_connection_says_so();
};

void TestCliTcpFailures::connect_without_answer_names_the_address_and_the_timeout() {
  QFETCH(QString, option);
  FullListener gateway;
  QVERIFY(gateway.port() != 0);
  const QString address = "127.0.0.1:" + QString::number(gateway.port());
  const CliRun run = run_cli({option, address, "--timeout", "0.2", "info"});
  QVERIFY2(run.exitCode == 1, run.describe());
  QVERIFY2(run.err.contains("could not connect to " + address + ": no answer within 0.2 s"),
           run.describe());
}

void TestCliTcpFailures::nothing_listening_is_a_refused_connection() {
  QFETCH(QString, option);
  const QString address = "127.0.0.1:" + QString::number(closed_port());
  const CliRun run = run_cli({option, address, "info"});
  QVERIFY2(run.exitCode == 1, run.describe());
  QVERIFY2(run.err.contains("could not connect to " + address + ": connection refused"),
           run.describe());
}

// ".invalid" never resolves (RFC 2606).
void TestCliTcpFailures::unknown_host_is_not_found() {
  QFETCH(QString, option);
  const CliRun run = run_cli({option, "meter.invalid:502", "info"});
  QVERIFY2(run.exitCode == 1, run.describe());
  QVERIFY2(run.err.contains("host not found: meter.invalid"), run.describe());
}

void TestCliTcpFailures::gateway_closing_the_connection_says_so_data() {
  QTest::addColumn<bool>("rtuFrames");
  QTest::addColumn<QString>("hangupAfter");
  QTest::addColumn<QStringList>("command");
  QTest::newRow("Modbus TCP") << false << "0" << QStringList{"read", "kq"};
  // The server closes while the tool waits for an answer; the long timeout
  // shows that the close ends the wait, not the timeout.
  QTest::newRow("RTU over TCP, waiting for the answer") << true << "0" << QStringList{"read", "kq"};
  QTest::newRow("RTU over TCP, after an answer") << true << "1" << QStringList{"read", "kq", "kf"};
}

void TestCliTcpFailures::gateway_closing_the_connection_says_so() {
  QFETCH(bool, rtuFrames);
  QFETCH(QString, hangupAfter);
  QFETCH(QStringList, command);
  const QStringList faults{"--hangup", hangupAfter};
  SimMeterProcess meter =
      rtuFrames ? SimMeterProcess::rtuTcp(faults) : SimMeterProcess::tcp(faults);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun run = run_cli(
      QStringList{rtuFrames ? "--rtu-tcp" : "--tcp", meter.tcpAddress(), "--timeout", "30"} +
      command);
  QVERIFY2(run.exitCode == 1, run.describe());
  QVERIFY2(run.err.contains("the gateway closed the connection to " + meter.tcpAddress()),
           run.describe());
  QVERIFY2(!run.err.contains("timeout"), run.describe());
  if (hangupAfter == "1") QVERIFY2(run.out.contains("kq "), run.describe());
}

QTEST_MAIN(TestCliTcpFailures)
#include "test_cli_tcp_failures.moc"

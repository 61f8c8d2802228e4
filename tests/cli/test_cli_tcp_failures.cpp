// Modbus TCP failures in plain words: a gateway that takes no connection
// within --timeout, nothing listening at the port, and a gateway that
// closes the connection. Only loopback addresses.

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

}  // namespace

class TestCliTcpFailures : public QObject {
  Q_OBJECT

 private slots:
  void connect_without_answer_names_the_address_and_the_timeout();
  void nothing_listening_is_a_refused_connection();
  void gateway_closing_the_connection_says_so();
};

void TestCliTcpFailures::connect_without_answer_names_the_address_and_the_timeout() {
  FullListener gateway;
  QVERIFY(gateway.port() != 0);
  const QString address = "127.0.0.1:" + QString::number(gateway.port());
  const CliRun run = run_cli({"--tcp", address, "--timeout", "0.2", "info"});
  QVERIFY2(run.exitCode == 1, run.describe());
  QVERIFY2(run.err.contains("could not connect to " + address + ": no answer within 0.2 s"),
           run.describe());
}

void TestCliTcpFailures::nothing_listening_is_a_refused_connection() {
  const QString address = "127.0.0.1:" + QString::number(closed_port());
  const CliRun run = run_cli({"--tcp", address, "info"});
  QVERIFY2(run.exitCode == 1, run.describe());
  QVERIFY2(run.err.contains("could not connect to " + address + ": connection refused"),
           run.describe());
}

void TestCliTcpFailures::gateway_closing_the_connection_says_so() {
  SimMeterProcess meter = SimMeterProcess::tcp({"--hangup", "0"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  const CliRun run = run_cli({"--tcp", meter.tcpAddress(), "read", "kq"});
  QVERIFY2(run.exitCode == 1, run.describe());
  QVERIFY2(run.err.contains("the gateway closed the connection to " + meter.tcpAddress()),
           run.describe());
}

QTEST_MAIN(TestCliTcpFailures)
#include "test_cli_tcp_failures.moc"

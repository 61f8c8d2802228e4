#include "link/rtu_tcp_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "link/modbus_error.h"
#include "link/serial_port.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

void close_descriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// What is left of `deadline`, in whole milliseconds rounded up, for poll().
int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// One connect to `candidate` within `deadline`: the connected socket, or -1
// with errno set (ETIMEDOUT when the deadline passed first).
int connect_once(const addrinfo& candidate, Clock::time_point deadline) {
  const int fd = ::socket(candidate.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int error = 0;
  if (::connect(fd, candidate.ai_addr, candidate.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd watch{fd, POLLOUT, 0};
      int ready = 0;
      do {
        ready = ::poll(&watch, 1, milliseconds_until(deadline));
      } while (ready < 0 && errno == EINTR);
      socklen_t length = sizeof error;
      if (ready == 0)
        error = ETIMEDOUT;
      else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    }
  }
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  // The relay blocks on nothing but poll(); requests leave at once.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// The connected socket to `address`, or the failure worded as for Modbus TCP.
Result<int> connect_within(const TcpAddress& address, microseconds timeout,
                           const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(address.port);
  if (const int error = ::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found))
    return host_not_found(address, error);
  const Clock::time_point deadline = Clock::now() + timeout;
  int fd = -1;
  int error = ECONNREFUSED;
  for (const addrinfo* candidate = found; candidate && fd < 0; candidate = candidate->ai_next) {
    fd = connect_once(*candidate, deadline);
    if (fd < 0) error = errno;
    if (error == ETIMEDOUT) break;
  }
  ::freeaddrinfo(found);
  if (fd >= 0) return fd;
  Failure failure = modbus_failure(error);
  failure.text = tcp_connect_failure_text(name, error, timeout);
  return failure;
}

// A pseudo-terminal pair in raw mode: the relay's end, and the path and a
// held descriptor of the tool's end. Raw before anything is relayed, so that
// no byte is echoed back to the server or taken for a control character.
struct TerminalPair {
  int relayEnd = -1;
  int toolEnd = -1;
  std::string toolPath;
};

Result<TerminalPair> open_terminal_pair() {
  TerminalPair pair;
  const auto opened = modbus_call([&] {
    pair.relayEnd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pair.relayEnd < 0 || ::grantpt(pair.relayEnd) != 0 || ::unlockpt(pair.relayEnd) != 0)
      return -1;
    std::array<char, 128> path{};
    if (::ptsname_r(pair.relayEnd, path.data(), path.size()) != 0) return -1;
    pair.toolPath = path.data();
    pair.toolEnd = ::open(path.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pair.toolEnd < 0) return -1;
    for (const int fd : {pair.relayEnd, pair.toolEnd}) {
      termios tios{};
      if (::tcgetattr(fd, &tios) != 0) return -1;
      ::cfmakeraw(&tios);
      if (::tcsetattr(fd, TCSANOW, &tios) != 0) return -1;
    }
    // A full terminal drops what the relay cannot hand over, as a serial
    // line drops what nobody reads; the relay never blocks on it.
    return ::fcntl(pair.relayEnd, F_SETFL, O_NONBLOCK);
  });
  if (opened.failed()) {
    close_descriptor(pair.relayEnd);
    close_descriptor(pair.toolEnd);
    Failure failure = modbus_failure(opened.error);
    failure.text = "could not create a pseudo-terminal for the connection: " + failure.text;
    return failure;
  }
  return pair;
}

}  // namespace

// Copies bytes both ways between the connection and the pseudo-terminal's
// relay end until stopped, or until the connection ends.
class RtuTcpLine::Relay {
 public:
  Relay(int connection, int terminal) : connection_(connection), terminal_(terminal) {}
  ~Relay() {
    stop();
    close_descriptor(wakeRead_);
    close_descriptor(wakeWrite_);
    close_descriptor(terminal_);
    close_descriptor(connection_);
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  Status start() {
    int ends[2];
    const auto piped = modbus_call([&] { return ::pipe2(ends, O_CLOEXEC); });
    if (piped.failed()) return modbus_failure(piped.error);
    wakeRead_ = ends[0];
    wakeWrite_ = ends[1];
    // The relay takes no signal: Ctrl-C and the like reach the program's own
    // thread, as they did before the relay existed.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    int error = 0;
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& failure) {
      error = failure.code().value();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (error != 0) return modbus_failure(error);
    return success();
  }

  void stop() {
    if (!thread_.joinable()) return;
    const char wake = 0;
    while (::write(wakeWrite_, &wake, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }

  int endError() const { return endError_.load(); }

 private:
  void run() {
    std::array<std::uint8_t, 512> buffer{};
    for (;;) {
      std::array<pollfd, 3> watch{
          {{connection_, POLLIN, 0}, {terminal_, POLLIN, 0}, {wakeRead_, POLLIN, 0}}};
      if (::poll(watch.data(), watch.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return end(errno);
      }
      if (watch[2].revents != 0) return;
      if (watch[0].revents != 0) {
        const ssize_t got = ::recv(connection_, buffer.data(), buffer.size(), 0);
        // The end of the stream is how a server closes the connection;
        // libmodbus reports it over Modbus TCP as a reset, and so does this.
        if (got == 0) return end(ECONNRESET);
        if (got < 0 && errno != EINTR && errno != EAGAIN) return end(errno);
        if (got > 0) (void)::write(terminal_, buffer.data(), static_cast<std::size_t>(got));
      }
      if (watch[1].revents & POLLIN) {
        const ssize_t got = ::read(terminal_, buffer.data(), buffer.size());
        if (got > 0 && !sendAll(buffer.data(), static_cast<std::size_t>(got))) return end(errno);
      }
    }
  }

  bool sendAll(const std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
      // MSG_NOSIGNAL: a server that has gone must not end the tool with SIGPIPE.
      const ssize_t sent = ::send(connection_, bytes, length, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;
      bytes += sent;
      length -= static_cast<std::size_t>(sent);
    }
    return true;
  }

  // The connection is over: the error is kept for the failure texts, and
  // the pseudo-terminal hangs up, so that the tool's end reports the line
  // gone at the next request (or at once, to a request waiting for its
  // answer).
  void end(int error) {
    endError_.store(error != 0 ? error : ECONNRESET);
    close_descriptor(terminal_);
  }

  int connection_;
  int terminal_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<int> endError_{0};
  std::thread thread_;
};

RtuTcpLine::RtuTcpLine() = default;

RtuTcpLine::~RtuTcpLine() { close(); }

Status RtuTcpLine::open(const TcpAddress& address, microseconds timeout) {
  close();
  name_ = tcp_address_text(address);
  const auto connection = connect_within(address, timeout, name_);
  if (!connection) return connection.failure();
  auto pair = open_terminal_pair();
  if (!pair) {
    ::close(connection.value());
    return pair.failure();
  }
  auto relay = std::make_unique<Relay>(connection.value(), pair.value().relayEnd);
  int toolEnd = pair.value().toolEnd;
  // The context opens the tool's end by its path, as any serial port; the
  // rate and framing only set the pseudo-terminal, which ignores them.
  const LineSettings line;
  modbus_t* ctx = nullptr;
  const auto connected = modbus_call([&] {
    ctx = modbus_new_rtu(pair.value().toolPath.c_str(), line.baudRate, line.parity, line.dataBits,
                         line.stopBits);
    return ctx ? modbus_connect(ctx) : -1;
  });
  Status started = success();
  if (!connected.failed()) started = relay->start();
  if (connected.failed() || !started) {
    if (ctx) modbus_free(ctx);
    close_descriptor(toolEnd);
    if (!started) return started;
    Failure failure = modbus_failure(connected.error);
    failure.text = "could not open the pseudo-terminal for " + name_ + ": " + failure.text;
    return failure;
  }
  relay_ = std::move(relay);
  terminalHold_ = toolEnd;
  ctx_ = ctx;
  return success();
}

void RtuTcpLine::close() {
  if (!ctx_) return;
  // As on a serial port: an answer still on its way belongs to nobody, and
  // the server would hand it to whoever connects next.
  quiet().awaitBeforeClose(modbus_get_socket(ctx_), *this, 0);
  modbus_set_debug(ctx_, FALSE);
  modbus_close(ctx_);
  modbus_free(ctx_);
  ctx_ = nullptr;
  relay_.reset();
  close_descriptor(terminalHold_);
}

std::chrono::microseconds RtuTcpLine::characterTime() const {
  const LineSettings line;
  return microseconds((1'000'000LL * line.bitsPerCharacter() + line.baudRate - 1) / line.baudRate);
}

int RtuTcpLine::endError() const { return relay_ ? relay_->endError() : 0; }

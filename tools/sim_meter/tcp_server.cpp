#include "tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "stop_signal.h"

namespace {

// Noise instead of an answer: nine bytes, because a master reading any answer
// takes exactly these nine (header, function, byte count) as one frame, which
// it rejects for its transaction id; nothing is left over for the next one.
constexpr std::uint8_t kTcpNoiseByte = 0x55;
constexpr std::size_t kTcpNoiseLength = 9;

// The answer's header repeats the request's transaction and protocol ids
// (libmodbus's raw send would number it anew); its length counts the unit id
// and the PDU. There is no check over TCP.
std::vector<std::uint8_t> answer_frame(const std::uint8_t* request,
                                       const std::vector<std::uint8_t>& unitAndPdu) {
  std::vector<std::uint8_t> frame(request, request + 4);
  frame.push_back(static_cast<std::uint8_t>(unitAndPdu.size() >> 8));
  frame.push_back(static_cast<std::uint8_t>(unitAndPdu.size() & 0xFF));
  frame.insert(frame.end(), unitAndPdu.begin(), unitAndPdu.end());
  return frame;
}

int bound_port(int socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  return ntohs(address.sin_port);
}

}  // namespace

TcpServer::TcpServer(const Options& options, Responder& responder)
    : options_(options), responder_(responder) {}

TcpServer::~TcpServer() {
  dropClient();
  if (listenFd_ >= 0) ::close(listenFd_);
  modbus_free(modbus_);
}

int TcpServer::run() {
  if (!start()) return 1;
  for (;;) {
    const bool connected = clientFd_ >= 0;
    pollfd fds[2] = {{connected ? clientFd_ : listenFd_, POLLIN, 0}, {stop_signal_fd(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::cerr << program_invocation_short_name << ": poll: " << std::strerror(errno) << "\n";
      return 1;
    }
    if (fds[1].revents != 0) return 0;
    if (fds[0].revents & POLLNVAL) {
      std::cerr << program_invocation_short_name << ": the socket failed\n";
      return 1;
    }
    if (fds[0].revents == 0) continue;
    if (!connected) {
      acceptClient();
      continue;
    }
    const Outcome outcome = serveOne();
    if (outcome != Outcome::kContinue) return 0;
  }
}

bool TcpServer::start() {
  const TcpEndpoint& endpoint = *options_.tcp;
  modbus_ = modbus_new_tcp(endpoint.host.c_str(), endpoint.port);
  if (modbus_ == nullptr) {
    std::cerr << program_invocation_short_name << ": modbus_new_tcp: " << modbus_strerror(errno)
              << "\n";
    return false;
  }
  listenFd_ = modbus_tcp_listen(modbus_, 1);
  const int port = listenFd_ < 0 ? -1 : bound_port(listenFd_);
  if (port < 0) {
    std::cerr << program_invocation_short_name << ": cannot listen on " << endpoint.host << ":"
              << endpoint.port << ": " << std::strerror(errno) << "\n";
    return false;
  }
  std::cout << endpoint.host << ":" << port << std::endl;
  return true;
}

void TcpServer::acceptClient() {
  clientFd_ = modbus_tcp_accept(modbus_, &listenFd_);
  if (clientFd_ < 0)
    std::cerr << program_invocation_short_name << ": accept: " << modbus_strerror(errno) << "\n";
}

void TcpServer::dropClient() {
  if (clientFd_ < 0) return;
  ::close(clientFd_);
  clientFd_ = -1;
  modbus_set_socket(modbus_, -1);
}

TcpServer::Outcome TcpServer::serveOne() {
  std::uint8_t frame[MODBUS_TCP_MAX_ADU_LENGTH] = {};
  const int length = modbus_receive(modbus_, frame);
  if (length <= 0) {
    // The client went, or sent something that is no frame: a byte stream out
    // of step cannot be read on, so the connection ends either way.
    if (errno != ECONNRESET) {
      std::cerr << program_invocation_short_name
                << ": connection dropped: " << modbus_strerror(errno) << "\n";
    }
    dropClient();
    return Outcome::kContinue;
  }
  // The unit id, the header's last byte, stands where an RTU frame has its slave.
  const int unit = modbus_get_header_length(modbus_) - 1;
  return deliver(responder_.respond(Request::fromFrame(frame + unit, length - unit)), frame);
}

TcpServer::Outcome TcpServer::deliver(const Reply& reply, const std::uint8_t* request) {
  if (reply.action == Reply::Action::kHangUp) {
    dropClient();
    return Outcome::kHangUp;
  }
  if (reply.action != Reply::Action::kSend) return Outcome::kContinue;
  if (!wait_unless_stopped(reply.lateMs)) return Outcome::kStop;
  send(reply.garbage ? std::vector<std::uint8_t>(kTcpNoiseLength, kTcpNoiseByte)
                     : answer_frame(request, reply.frame));
  return Outcome::kContinue;
}

void TcpServer::send(const std::vector<std::uint8_t>& bytes) {
  // MSG_NOSIGNAL: a client that has gone must not end the meter with SIGPIPE.
  const ssize_t sent = ::send(clientFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (sent != static_cast<ssize_t>(bytes.size())) {
    std::cerr << program_invocation_short_name << ": answer lost: " << std::strerror(errno) << "\n";
  }
}

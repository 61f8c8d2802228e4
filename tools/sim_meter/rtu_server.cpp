#include "rtu_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "crc16.h"
#include "line_speed.h"
#include "stop_signal.h"

namespace {

// Noise instead of an answer. Five bytes, because a master reading any answer
// takes exactly these five as one (broken) frame: nothing is left over to spoil
// the next exchange.
constexpr std::uint8_t kNoiseByte = 0x55;
constexpr std::size_t kNoiseLength = 5;
// A noise burst comes in chunks this often, each as long as the pause, so
// that the line never falls silent for a frame's end while it lasts.
constexpr double kBurstChunkMs = 4.0;
constexpr std::size_t kBurstChunkBytes = 8;

}  // namespace

RtuServer::RtuServer(const Options& options, Responder& responder)
    : options_(options), responder_(responder), lineSpeed_(terminal_speed(options.line.baud)) {}

RtuServer::~RtuServer() {
  dropClient();
  if (listenFd_ >= 0) ::close(listenFd_);
  modbus_free(modbus_);
}

int RtuServer::run() {
  if (options_.rtuTcp) return runOverTcp();
  if (!start()) return 1;
  for (;;) {
    pollfd fds[2] = {{terminal_.meterFd(), POLLIN, 0}, {stop_signal_fd(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::cerr << program_invocation_short_name << ": poll: " << std::strerror(errno) << "\n";
      return 1;
    }
    if (fds[1].revents != 0) return 0;
    // The meter keeps the tool's end open, so a hang-up here is a failure.
    if (fds[0].revents & (POLLERR | POLLNVAL | POLLHUP)) {
      std::cerr << program_invocation_short_name << ": the pseudo-terminal failed\n";
      return 1;
    }
    if ((fds[0].revents & POLLIN) && !toolAtLineSpeed()) {
      terminal_.discardInput();
    } else if (fds[0].revents & POLLIN) {
      const Outcome outcome = serveOne();
      if (outcome == Outcome::kStop) return 0;
      if (outcome == Outcome::kHangUp) {
        terminal_.close();
        return 0;
      }
    }
  }
}

bool RtuServer::start() {
  std::string error;
  if (!terminal_.open(&error)) {
    std::cerr << program_invocation_short_name << ": " << error << "\n";
    return false;
  }
  resetModbus(responder_.firstSlave());
  if (modbus_ == nullptr) {
    std::cerr << program_invocation_short_name << ": modbus_new_rtu: " << modbus_strerror(errno)
              << "\n";
    return false;
  }
  // The link comes last: whoever waits for it finds a meter ready to answer.
  if (!options_.linkPath.empty() &&
      !link_.create(options_.linkPath, terminal_.toolPath(), &error)) {
    std::cerr << program_invocation_short_name << ": " << error << "\n";
    return false;
  }
  std::cout << terminal_.toolPath() << std::endl;
  return true;
}

int RtuServer::runOverTcp() {
  if (!listen()) return 1;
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
      clientFd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (clientFd_ < 0)
        std::cerr << program_invocation_short_name << ": accept: " << std::strerror(errno) << "\n";
      else
        modbus_set_socket(modbus_, clientFd_);
      continue;
    }
    // The client went: the next one is accepted.
    if (clientClosed()) {
      dropClient();
      continue;
    }
    const Outcome outcome = serveOne();
    if (outcome == Outcome::kStop) return 0;
    if (outcome == Outcome::kHangUp) {
      dropClient();
      return 0;
    }
  }
}

bool RtuServer::listen() {
  const TcpEndpoint& endpoint = *options_.rtuTcp;
  // The context only reads and checks frames; it has no device of its own.
  resetModbus(responder_.firstSlave());
  if (modbus_ == nullptr) {
    std::cerr << program_invocation_short_name << ": modbus_new_rtu: " << modbus_strerror(errno)
              << "\n";
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(endpoint.port));
  inet_pton(AF_INET, endpoint.host.c_str(), &address.sin_addr);
  socklen_t length = sizeof address;
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  // A meter started again on the port of one that has just ended gets it.
  if (listenFd_ < 0 || ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listenFd_, 1) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::cerr << program_invocation_short_name << ": cannot listen on " << endpoint.host << ":"
              << endpoint.port << ": " << std::strerror(errno) << "\n";
    return false;
  }
  std::cout << endpoint.host << ":" << ntohs(address.sin_port) << std::endl;
  return true;
}

void RtuServer::dropClient() {
  if (clientFd_ < 0) return;
  ::close(clientFd_);
  clientFd_ = -1;
  if (modbus_ != nullptr) modbus_set_socket(modbus_, -1);
}

bool RtuServer::clientClosed() const {
  std::uint8_t byte = 0;
  const ssize_t got = ::recv(clientFd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// The meter's end of its line: the terminal, or over TCP the client's connection.
int RtuServer::lineFd() const { return options_.rtuTcp ? clientFd_ : terminal_.meterFd(); }

// At another rate than the meter's, a real line delivers noise in which the
// meter finds no frame; the meter drops what arrives.
bool RtuServer::toolAtLineSpeed() const {
  return !lineSpeed_ || terminal_.toolEndSpeed() == *lineSpeed_;
}

// libmodbus remembers that a request for another slave will be followed by that
// slave's answer and would swallow our next request as that answer; a fresh
// context forgets it. Nothing else lives in the context but the slave address
// whose frames it checks.
void RtuServer::resetModbus(int slave) {
  modbus_free(modbus_);
  // Over TCP there is no device to name; the context never opens one.
  const std::string device = options_.rtuTcp ? "rtu-over-tcp" : terminal_.toolPath();
  modbus_ = modbus_new_rtu(device.c_str(), 9600, 'N', 8, 1);
  if (modbus_ == nullptr) return;
  modbus_set_socket(modbus_, lineFd());
  modbus_set_slave(modbus_, slave);
}

RtuServer::Outcome RtuServer::serveOne() {
  std::uint8_t frame[MODBUS_RTU_MAX_ADU_LENGTH] = {};
  const int length = receive(frame);
  if (length < 0) {
    std::cerr << program_invocation_short_name << ": request discarded: " << modbus_strerror(errno)
              << "\n";
    return Outcome::kContinue;
  }
  if (length == 0) {  // for a slave not served; its CRC is not checked
    responder_.respond(Request::fromFrame(frame, sizeof frame));
    return Outcome::kContinue;
  }
  return deliver(responder_.respond(Request::fromFrame(frame, length)), length);
}

// The frame's length; 0 for a frame for a slave that the meter does not serve.
// libmodbus checks the CRC only of frames for the context's own slave; a frame
// for another slave served here is read whole and then checked again by a
// context for that slave.
int RtuServer::receive(std::uint8_t* frame) {
  const int length = modbus_receive(modbus_, frame);
  if (length != 0) return length;
  const int slave = frame[0];
  resetModbus(responder_.serves(slave) ? slave : modbus_get_slave(modbus_));
  return responder_.serves(slave) ? receiveAgain(frame) : 0;
}

// Hands a frame already read (and the zeros after it) to the context once more,
// through a pipe: libmodbus reads exactly one frame and checks it.
int RtuServer::receiveAgain(std::uint8_t* frame) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const bool written =
      ::write(ends[1], frame, MODBUS_RTU_MAX_ADU_LENGTH) == MODBUS_RTU_MAX_ADU_LENGTH;
  ::close(ends[1]);
  int length = -1;
  if (written) {
    modbus_set_socket(modbus_, ends[0]);
    length = modbus_receive(modbus_, frame);
    modbus_set_socket(modbus_, lineFd());
  }
  ::close(ends[0]);
  return length;
}

RtuServer::Outcome RtuServer::deliver(const Reply& reply, int requestLength) {
  if (reply.action == Reply::Action::kHangUp) return Outcome::kHangUp;
  if (reply.action != Reply::Action::kSend) return Outcome::kContinue;
  const int answerLength =
      reply.garbage ? static_cast<int>(kNoiseLength) : static_cast<int>(reply.frame.size()) + 2;
  const double delay = options_.line.millisecondsFor(requestLength + answerLength) +
                       turnaroundMs(requestLength) + reply.lateMs;
  if (!wait_unless_stopped(delay)) return Outcome::kStop;
  return send(reply) ? Outcome::kContinue : Outcome::kStop;
}

// A real meter hears a request only once it has crossed the line, and answers
// only after 3.5 byte times of silence have ended it. On the pseudo-terminal
// the request arrives at once, so without --baud that time is waited here, at
// the rate and framing the tool set (half a byte more covers rounding on the
// tool's side). With --baud the line delay, which counts the answer's bytes
// too, is longer already. With --at-once nothing is waited: the answer is
// handed over as a meter with its own USB port or a serial device server's
// bridge does, before the request could have crossed a real line. Over TCP
// the device server's line is not simulated: nothing is waited either.
double RtuServer::turnaroundMs(int requestLength) const {
  if (options_.line.baud > 0 || options_.atOnce || options_.rtuTcp) return 0.0;
  return terminal_.toolEndByteMs() * (requestLength + 4);
}

// False when a stop signal came during a noise burst or a pause.
bool RtuServer::send(const Reply& reply) {
  std::vector<std::uint8_t> frame = reply.frame;
  if (reply.garbage) {
    writeRaw(std::vector<std::uint8_t>(kNoiseLength, kNoiseByte));
    return true;
  }
  if (reply.noiseBurstMs != 0) return sendNoiseBurst(reply.noiseBurstMs);
  const std::uint16_t crc = modbus_crc16(frame) ^ (reply.badCrc ? 0xFFFF : 0);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));  // low byte first on the line
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  if (reply.splitMs == 0) {
    writeRaw(frame);
    return true;
  }
  const auto half = frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2);
  writeRaw(std::vector<std::uint8_t>(frame.begin(), half));
  if (!wait_unless_stopped(reply.splitMs)) return false;
  writeRaw(std::vector<std::uint8_t>(half, frame.end()));
  return true;
}

bool RtuServer::sendNoiseBurst(int milliseconds) {
  const std::vector<std::uint8_t> chunk(kBurstChunkBytes, kNoiseByte);
  for (double sent = 0; sent < milliseconds; sent += kBurstChunkMs) {
    if (!writeRaw(chunk)) return true;
    if (!wait_unless_stopped(kBurstChunkMs)) return false;
  }
  return true;
}

bool RtuServer::writeRaw(const std::vector<std::uint8_t>& bytes) {
  // MSG_NOSIGNAL: a client that has gone must not end the meter with SIGPIPE.
  const ssize_t written = options_.rtuTcp
                              ? ::send(clientFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                              : ::write(terminal_.meterFd(), bytes.data(), bytes.size());
  if (written != static_cast<ssize_t>(bytes.size())) {
    std::cerr << program_invocation_short_name << ": answer lost: " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

#include "rtu_server.h"

#include <fcntl.h>
#include <poll.h>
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

}  // namespace

RtuServer::RtuServer(const Options& options, Responder& responder)
    : options_(options), responder_(responder), lineSpeed_(terminal_speed(options.line.baud)) {}

RtuServer::~RtuServer() { modbus_free(modbus_); }

int RtuServer::run() {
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
  modbus_ = modbus_new_rtu(terminal_.toolPath().c_str(), 9600, 'N', 8, 1);
  if (modbus_ == nullptr) return;
  modbus_set_socket(modbus_, terminal_.meterFd());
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
    modbus_set_socket(modbus_, terminal_.meterFd());
  }
  ::close(ends[0]);
  return length;
}

RtuServer::Outcome RtuServer::deliver(const Reply& reply, int requestLength) {
  if (reply.action == Reply::Action::kHangUp) return Outcome::kHangUp;
  if (reply.action != Reply::Action::kSend) return Outcome::kContinue;
  const int answerLength =
      reply.garbage ? static_cast<int>(kNoiseLength) : static_cast<int>(reply.frame.size()) + 2;
  const double delay = options_.line.millisecondsFor(requestLength + answerLength) + reply.lateMs;
  if (!wait_unless_stopped(delay)) return Outcome::kStop;
  send(reply);
  return Outcome::kContinue;
}

void RtuServer::send(const Reply& reply) {
  const std::vector<std::uint8_t>& frame = reply.frame;
  if (reply.garbage) {
    writeRaw(std::vector<std::uint8_t>(kNoiseLength, kNoiseByte));
  } else if (reply.badCrc) {
    const std::uint16_t wrongCrc = modbus_crc16(frame) ^ 0xFFFF;
    std::vector<std::uint8_t> spoiled = frame;
    spoiled.push_back(static_cast<std::uint8_t>(wrongCrc & 0xFF));  // low byte first on the line
    spoiled.push_back(static_cast<std::uint8_t>(wrongCrc >> 8));
    writeRaw(spoiled);
  } else if (modbus_send_raw_request(modbus_, frame.data(), static_cast<int>(frame.size())) < 0) {
    std::cerr << program_invocation_short_name << ": answer lost: " << modbus_strerror(errno)
              << "\n";
  }
}

bool RtuServer::writeRaw(const std::vector<std::uint8_t>& bytes) {
  const ssize_t written = ::write(terminal_.meterFd(), bytes.data(), bytes.size());
  if (written != static_cast<ssize_t>(bytes.size())) {
    std::cerr << program_invocation_short_name << ": answer lost: " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

/*
 * Runs the simulated meter: opens the pseudo-terminal, then loops over one request at a time until
 * a stop signal, a hang-up or a failure. Each request goes from serveOne, which receives and logs
 * it, to answer, which asks for the fault plan, has the register bank build the reply and waits
 * out the line time, and on to send. Signals reach both the main loop and that wait through one
 * shared pipe. installStopSignals has to run before MeterServer::run for signals to end it this
 * way.
 */
#include "meter_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "crc16.h"

namespace {

// Self-pipe: the signal handler only writes a byte, the loop polls for it.
int stopPipe[2] = {-1, -1};

// Sticks to write, which is allowed inside a signal handler.
void onStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

// Looks without reading the byte, so a stop request stays pending for every later check.
bool stopRequested() {
  pollfd fd{stopPipe[0], POLLIN, 0};
  return poll(&fd, 1, 0) > 0;
}

// Noise instead of an answer. Five bytes, because a master reading any answer
// takes exactly these five as one (broken) frame: nothing is left over to spoil
// the next exchange.
constexpr std::uint8_t kNoiseByte = 0x55;
constexpr std::size_t kNoiseLength = 5;

BankSettings bankSettings(const Options& options) {
  return {options.writeEnableCode, options.flowSetPoint, options.pinned};
}

}  // namespace

bool installStopSignals() {
  // O_NONBLOCK keeps the handler from blocking should the pipe ever be full.
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    if (sigaction(signal, &action, nullptr) != 0) return false;
  }
  return true;
}

MeterServer::MeterServer(const Options& options)
    : options_(options),
      bank_(bankSettings(options)),
      faults_(options.faults),
      started_(std::chrono::steady_clock::now()) {}

MeterServer::~MeterServer() { modbus_free(modbus_); }

int MeterServer::run() {
  if (!start()) return 1;
  for (;;) {
    pollfd fds[2] = {{terminal_.meterFd(), POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      // A signal interrupts poll itself; the next round then finds the handler's byte in the pipe.
      if (errno == EINTR) continue;
      std::perror("sim_meter: poll");
      return 1;
    }
    // Checked before the terminal, so a stop wins over a request that arrives at the same moment.
    if (fds[1].revents != 0) return 0;
    // The meter keeps the tool's end open, so a hang-up here is a failure.
    if (fds[0].revents & (POLLERR | POLLNVAL | POLLHUP)) {
      std::cerr << "sim_meter: the pseudo-terminal failed\n";
      return 1;
    }
    if (fds[0].revents & POLLIN) {
      const Outcome outcome = serveOne();
      if (outcome == Outcome::kStop) return 0;
      if (outcome == Outcome::kHangUp) {
        terminal_.close();
        return 0;
      }
    }
  }
}

bool MeterServer::start() {
  std::string error;
  if (!terminal_.open(&error) || !log_.open(options_.requestLogPath, &error)) {
    std::cerr << "sim_meter: " << error << "\n";
    return false;
  }
  resetModbus();
  if (modbus_ == nullptr) {
    std::cerr << "sim_meter: modbus_new_rtu: " << modbus_strerror(errno) << "\n";
    return false;
  }
  // The link comes last: whoever waits for it finds a meter ready to answer.
  if (!options_.linkPath.empty() &&
      !link_.create(options_.linkPath, terminal_.toolPath(), &error)) {
    std::cerr << "sim_meter: " << error << "\n";
    return false;
  }
  // Printed once everything is set up, and flushed by endl so that a reader behind a pipe gets the
  // path at once.
  std::cout << terminal_.toolPath() << std::endl;
  return true;
}

// libmodbus remembers that a request for another slave will be followed by that
// slave's answer and would swallow our next request as that answer; a fresh
// context forgets it. Nothing else lives in the context.
void MeterServer::resetModbus() {
  // Freeing the context does not close the descriptor, which belongs to terminal_; null is
  // accepted, as on the first call.
  modbus_free(modbus_);
  // modbus_connect is not called, so the speed and format given here are not applied to the
  // terminal; the context gets the open descriptor instead.
  modbus_ = modbus_new_rtu(terminal_.toolPath().c_str(), 9600, 'N', 8, 1);
  if (modbus_ == nullptr) return;
  modbus_set_socket(modbus_, terminal_.meterFd());
  modbus_set_slave(modbus_, options_.slave);
}

MeterServer::Outcome MeterServer::serveOne() {
  std::uint8_t frame[MODBUS_RTU_MAX_ADU_LENGTH] = {};
  const int length = modbus_receive(modbus_, frame);
  if (length < 0) {
    std::cerr << "sim_meter: request discarded: " << modbus_strerror(errno) << "\n";
    return Outcome::kContinue;
  }
  if (length == 0) {  // for another slave; its CRC is not checked
    // No length is known in this case, so the whole buffer is passed; it was zeroed above, so
    // bytes that were not received read as 0.
    log_.append(Request::fromFrame(frame, sizeof frame).logLine());
    resetModbus();
    return Outcome::kContinue;
  }
  const Request request = Request::fromFrame(frame, length);
  log_.append(request.logLine());
  // Broadcasts get no answer, and leaving before answer means that they do not count towards a
  // hang-up rule.
  if (request.slave == MODBUS_BROADCAST_ADDRESS) return Outcome::kContinue;
  return answer(request, length);
}

// Hang-up beats silence, and silence beats the rest. The frame built here is the slave address and
// the PDU, without the CRC, which send takes care of.
MeterServer::Outcome MeterServer::answer(const Request& request, int requestLength) {
  const FaultPlan plan = faults_.planFor(request.address, request.registerCount());
  if (plan.hangup) return Outcome::kHangUp;
  if (plan.silent) {
    bank_.passOver();
    return Outcome::kContinue;
  }
  std::vector<std::uint8_t> frame = {
      static_cast<std::uint8_t>(plan.wrongSlave.value_or(request.slave))};
  if (plan.exceptionCode != 0) {
    bank_.passOver();
    // An exception answer repeats the function code with its top bit set: 0x03 becomes 0x83.
    frame.push_back(static_cast<std::uint8_t>(request.function | 0x80));
    frame.push_back(static_cast<std::uint8_t>(plan.exceptionCode));
  } else {
    // Garbage and a bad CRC spoil just the answer: the request has already been handled by then,
    // so a write can take effect although the master sees a failure.
    const auto pdu = bank_.handle(request, secondsSinceStart());
    frame.insert(frame.end(), pdu.begin(), pdu.end());
  }
  // The 2 is the CRC: reading two registers gives 7 bytes in the frame and 9 on the line.
  const int answerLength =
      plan.garbage ? static_cast<int>(kNoiseLength) : static_cast<int>(frame.size()) + 2;
  const double delay = options_.line.millisecondsFor(requestLength + answerLength) + plan.lateMs;
  if (!waitUnlessStopped(delay)) return Outcome::kStop;
  send(frame, plan);
  return Outcome::kContinue;
}

void MeterServer::send(const std::vector<std::uint8_t>& frame, const FaultPlan& plan) {
  if (plan.garbage) {
    writeRaw(std::vector<std::uint8_t>(kNoiseLength, kNoiseByte));
  } else if (plan.badCrc) {
    // Flipping all 16 bits guarantees a value that differs from the right CRC.
    const std::uint16_t wrongCrc = modbusCrc16(frame) ^ 0xFFFF;
    std::vector<std::uint8_t> spoiled = frame;
    spoiled.push_back(static_cast<std::uint8_t>(wrongCrc & 0xFF));  // low byte first on the line
    spoiled.push_back(static_cast<std::uint8_t>(wrongCrc >> 8));
    // Written past libmodbus, which would append a correct CRC of its own.
    writeRaw(spoiled);
  } else if (modbus_send_raw_request(modbus_, frame.data(), static_cast<int>(frame.size())) < 0) {
    std::cerr << "sim_meter: answer lost: " << modbus_strerror(errno) << "\n";
  }
}

bool MeterServer::writeRaw(const std::vector<std::uint8_t>& bytes) {
  const ssize_t written = ::write(terminal_.meterFd(), bytes.data(), bytes.size());
  if (written != static_cast<ssize_t>(bytes.size())) {
    std::cerr << "sim_meter: answer lost: " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

// Waits for a fixed deadline, so an interrupted poll does not lengthen the delay. Returns false
// when a stop was requested, even for a delay of 0.
bool MeterServer::waitUnlessStopped(double milliseconds) {
  const auto until =
      std::chrono::steady_clock::now() +
      std::chrono::microseconds(static_cast<long>(std::lround(milliseconds * 1000.0)));
  for (;;) {
    // Rounded up because poll takes whole milliseconds: with 0.4 ms left, rounding down would end
    // the wait early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return !stopRequested();
    pollfd fd{stopPipe[0], POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left.count()));
    if (ready > 0) return false;
  }
}

double MeterServer::secondsSinceStart() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

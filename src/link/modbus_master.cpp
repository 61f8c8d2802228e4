#include "link/modbus_master.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "link/line.h"
#include "link/modbus_error.h"
#include "link/write_echo.h"

namespace {

using std::chrono::microseconds;

constexpr microseconds kDefaultTimeout = std::chrono::seconds(5);
// The wait for a quiet line stops after this many response timeouts even on
// a line that never falls quiet.
constexpr int kQuietCapInTimeouts = 3;
constexpr int kRtuChecksumLength = 2;

// A descriptor whose other end has hung up, or that is no longer valid.
bool hung_up(int fd) {
  pollfd watch{fd, POLLIN, 0};
  if (::poll(&watch, 1, 0) < 0) return false;
  return (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int poll_milliseconds(ModbusMaster::Clock::time_point until) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(until - ModbusMaster::Clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

}  // namespace

ModbusMaster::ModbusMaster(Line& line) : line_(&line), timeout_(kDefaultTimeout) {}

ModbusMaster::~ModbusMaster() = default;

Result<std::unique_ptr<ModbusMaster>> ModbusMaster::create(Line& line) {
  if (!line.isOpen()) return Failure{"the port is not open"};
  std::unique_ptr<ModbusMaster> master(new ModbusMaster(line));
  // A fresh context answers within libmodbus's half second; the master's
  // default stands until the caller sets its own.
  if (auto timeout = master->setResponseTimeout(kDefaultTimeout); !timeout)
    return timeout.failure();
  master->setVerbose(false);
  return master;
}

Status ModbusMaster::setResponseTimeout(microseconds timeout) {
  const auto ctx = context();
  if (!ctx) return ctx.failure();
  if (timeout <= microseconds::zero()) return modbus_failure(EINVAL);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  const auto set = modbus_call([&] {
    return modbus_set_response_timeout(ctx.value(), static_cast<std::uint32_t>(seconds.count()),
                                       static_cast<std::uint32_t>((timeout - seconds).count()));
  });
  if (set.failed()) return modbus_failure(set.error);
  timeout_ = timeout;
  return success();
}

void ModbusMaster::setVerbose(bool on) {
  verbose_ = on;
  if (const auto ctx = context()) modbus_set_debug(ctx.value(), on ? TRUE : FALSE);
}

void ModbusMaster::close() { closed_ = true; }

bool ModbusMaster::isClosed() const { return closed_; }

Result<std::vector<std::uint16_t>> ModbusMaster::readHoldingRegisters(int slave, int address,
                                                                      int count) {
  const auto ctx = context();
  if (!ctx) return ctx.failure();
  if (count < 1 || count > MODBUS_MAX_READ_REGISTERS) return modbus_failure(EINVAL);
  if (auto ready = prepare(ctx.value(), slave); !ready) return ready.failure();
  std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
  const auto read = modbus_call(
      [&] { return modbus_read_registers(ctx.value(), address, count, values.data()); });
  if (read.failed()) return fail(ctx.value(), read.error);
  report(true);
  values.resize(static_cast<std::size_t>(read.rc));
  return values;
}

Status ModbusMaster::writeSingleRegister(int slave, int address, std::uint16_t value) {
  const auto ctx = context();
  if (!ctx) return ctx.failure();
  if (address < 0 || address > 0xFFFF) return modbus_failure(EINVAL);
  if (auto ready = prepare(ctx.value(), slave); !ready) return ready.failure();
  // Sent raw so that the whole echo can be compared; libmodbus still frames
  // the request and the answer, checks the CRC or the TCP header, and traces
  // both.
  const WriteRequest request = write_request(slave, address, value);
  const auto sent = modbus_call([&] {
    return modbus_send_raw_request(ctx.value(), request.data(), static_cast<int>(request.size()));
  });
  if (sent.failed()) return fail(ctx.value(), sent.error);
  std::array<std::uint8_t, MODBUS_MAX_ADU_LENGTH> answer{};
  const auto received =
      modbus_call([&] { return modbus_receive_confirmation(ctx.value(), answer.data()); });
  if (received.failed()) return fail(ctx.value(), received.error);
  const int checksumLength = line_->framing() == Line::Framing::Rtu ? kRtuChecksumLength : 0;
  if (const int error = write_echo_error(request, answer.data(), received.rc,
                                         modbus_get_header_length(ctx.value()), checksumLength))
    return fail(ctx.value(), error);
  report(true);
  return success();
}

Result<modbus_t*> ModbusMaster::context() const {
  if (closed_) return Failure{"the Modbus master is closed"};
  if (!line_->isOpen()) return Failure{"the port is not open"};
  return line_->context();
}

Status ModbusMaster::prepare(modbus_t* ctx, int slave) {
  const auto set = modbus_call([&] { return modbus_set_slave(ctx, slave); });
  if (set.failed()) return modbus_failure(set.error);
  if (hung_up(modbus_get_socket(ctx))) return portGone(EIO);
  awaitQuietLine(ctx);
  flushQuietly(ctx);
  current_.sentAt = std::chrono::system_clock::now();
  current_.sent = Clock::now();
  return success();
}

void ModbusMaster::report(bool answered) {
  if (!observer_) return;
  current_.answered = answered;
  current_.roundTrip = answered ? Clock::now() - current_.sent : Clock::duration{};
  observer_(current_);
}

Failure ModbusMaster::fail(modbus_t* ctx, int error) {
  // A Modbus exception is an answer: the meter heard the request and replied.
  report(error >= EMBXILFUN && error <= EMBXGTAR);
  if (line_gone(error) || hung_up(modbus_get_socket(ctx))) {
    quietPending_ = false;
    return portGone(error);
  }
  const bool timedOut = error == ETIMEDOUT;
  if (answer_may_linger(error) && (quietAfterTimeout_ || !timedOut)) {
    quietPending_ = true;
    lastActivity_ = Clock::now();
    quietCap_ = lastActivity_ + timeout_ * kQuietCapInTimeouts;
  }
  return modbus_failure(error);
}

void ModbusMaster::awaitQuietLine(modbus_t* ctx) {
  if (!quietPending_) return;
  quietPending_ = false;
  const int fd = modbus_get_socket(ctx);
  std::array<char, 256> discarded{};
  while (true) {
    const auto until = std::min(lastActivity_ + timeout_, quietCap_);
    if (Clock::now() >= until) break;
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, poll_milliseconds(until));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // quiet long enough, or the poll failed
    if (watch.revents & (POLLERR | POLLNVAL | POLLHUP)) break;
    const ssize_t n = ::read(fd, discarded.data(), discarded.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // the other end is gone: nothing more will come
    lastActivity_ = Clock::now();
  }
}

// The flush is housekeeping, not traffic: libmodbus would trace it as
// "Bytes flushed (0)" before every request.
void ModbusMaster::flushQuietly(modbus_t* ctx) {
  modbus_set_debug(ctx, FALSE);
  (void)modbus_call([&] { return modbus_flush(ctx); });
  modbus_set_debug(ctx, verbose_ ? TRUE : FALSE);
}

Failure ModbusMaster::portGone(int error) const {
  Failure failure = modbus_failure(error);
  const std::string what =
      line_->framing() == Line::Framing::Tcp ? "the connection to " : "the port ";
  failure.text = what + line_->name() + " is gone (" + failure.text +
                 "); disconnect, and connect again once it is back";
  failure.kind = FailureKind::PortGone;
  return failure;
}

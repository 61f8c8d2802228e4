#include "link/modbus_master.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "link/late_answer.h"
#include "link/line.h"
#include "link/modbus_error.h"
#include "link/read_answer.h"
#include "link/response_timeout.h"
#include "link/write_echo.h"

namespace {

using std::chrono::microseconds;
using namespace std::chrono_literals;

// The wait for a quiet line stops after this many response timeouts even on
// a line that never falls quiet.
constexpr int kQuietCapInTimeouts = 3;
constexpr int kRtuChecksumLength = 2;
// A serial frame ends after 3.5 character times of silence (in halves, to
// keep the arithmetic whole).
constexpr int kFrameGapHalfCharacters = 7;
// A USB serial adapter hands what it received to the system in batches: the
// common adapters hold bytes up to a 16 ms latency timer by default, others
// a few milliseconds. The silence that ends a corrupted answer is therefore
// never taken as shorter than this (unless the response timeout itself is
// shorter, as in a quick bus scan), or the rest of the answer, still in the
// adapter, would arrive after the wait and spoil the next exchange.
constexpr microseconds kUsbReceiveLatencyFloor = 20ms;

// A descriptor whose other end has hung up, or that is no longer valid.
bool hung_up(int fd) {
  pollfd watch{fd, POLLIN, 0};
  if (::poll(&watch, 1, 0) < 0) return false;
  return (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

ModbusMaster::ModbusMaster(Line& line) : line_(&line), timeout_(kDefaultResponseTimeout) {}

ModbusMaster::~ModbusMaster() = default;

Result<std::unique_ptr<ModbusMaster>> ModbusMaster::create(Line& line) {
  if (!line.isOpen()) return Failure{"the port is not open"};
  std::unique_ptr<ModbusMaster> master(new ModbusMaster(line));
  // A fresh context answers within libmodbus's half second; the master's
  // default stands until the caller sets its own.
  if (auto timeout = master->setResponseTimeout(kDefaultResponseTimeout); !timeout)
    return timeout.failure();
  master->setVerbose(false);
  return master;
}

Status ModbusMaster::setResponseTimeout(microseconds timeout) {
  const auto ctx = context();
  if (!ctx) return ctx.failure();
  if (timeout <= microseconds::zero()) return modbus_failure(EINVAL);
  const auto set = modbus_call([&] { return setContextTimeout(ctx.value(), timeout) ? 0 : -1; });
  if (set.failed()) return modbus_failure(set.error);
  timeout_ = timeout;
  return success();
}

bool ModbusMaster::setContextTimeout(modbus_t* ctx, microseconds timeout) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  return modbus_set_response_timeout(ctx, static_cast<std::uint32_t>(seconds.count()),
                                     static_cast<std::uint32_t>((timeout - seconds).count())) == 0;
}

void ModbusMaster::setVerbose(bool on) {
  verbose_ = on;
  if (const auto ctx = context()) modbus_set_debug(ctx.value(), on ? TRUE : FALSE);
}

void ModbusMaster::close() { closed_ = true; }

bool ModbusMaster::isClosed() const { return closed_; }

Result<std::vector<std::uint16_t>> ModbusMaster::readHoldingRegisters(int slave, int address,
                                                                      int count) {
  otherSlaveAnswer_.clear();
  const auto ctx = context();
  if (!ctx) return ctx.failure();
  if (count < 1 || count > MODBUS_MAX_READ_REGISTERS) return modbus_failure(EINVAL);
  if (address < 0 || address > 0xFFFF) return modbus_failure(EINVAL);
  const WaitPurpose purpose = purposeOf(slave, MODBUS_FC_READ_HOLDING_REGISTERS, address);
  if (auto ready = prepare(ctx.value(), purpose); !ready) return ready.failure();
  std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
  if (line_->framing() == Line::Framing::Tcp) {
    // libmodbus's own read checks the transaction id of the answer.
    const auto read = modbus_call(
        [&] { return modbus_read_registers(ctx.value(), address, count, values.data()); });
    if (read.failed()) return fail(ctx.value(), read.error);
    report(true);
    values.resize(static_cast<std::size_t>(read.rc));
    return values;
  }
  // Sent raw on a serial line, so that the line can be looked at between the
  // request and its answer.
  const ReadRegistersRequest request = read_registers_request(slave, address, count);
  std::array<std::uint8_t, MODBUS_MAX_ADU_LENGTH> answer{};
  const auto received = exchange(ctx.value(), request.data(), static_cast<int>(request.size()),
                                 answer.data(), purpose);
  if (!received) return received.failure();
  // libmodbus hands back a frame from another slave with length 0.
  if (received.value() == 0 && answer[0] != slave) {
    if (const auto length = read_answer_length(answer))
      otherSlaveAnswer_.assign(answer.begin(),
                               answer.begin() + static_cast<std::ptrdiff_t>(*length));
  }
  if (const int error =
          read_answer_error(slave, count, answer.data(), received.value(),
                            modbus_get_header_length(ctx.value()), kRtuChecksumLength, values))
    return fail(ctx.value(), error);
  report(true);
  return values;
}

Status ModbusMaster::writeSingleRegister(int slave, int address, std::uint16_t value) {
  const auto ctx = context();
  if (!ctx) return ctx.failure();
  if (address < 0 || address > 0xFFFF) return modbus_failure(EINVAL);
  const WaitPurpose purpose = purposeOf(slave, MODBUS_FC_WRITE_SINGLE_REGISTER, address);
  if (auto ready = prepare(ctx.value(), purpose); !ready) return ready.failure();
  // Sent raw so that the whole echo can be compared; libmodbus still frames
  // the request and the answer, checks an RTU answer's CRC, and traces both.
  // Over TCP nothing checks the answer's transaction id (see write_echo.h).
  const WriteRequest request = write_request(slave, address, value);
  std::array<std::uint8_t, MODBUS_MAX_ADU_LENGTH> answer{};
  const auto received = exchange(ctx.value(), request.data(), static_cast<int>(request.size()),
                                 answer.data(), purpose);
  if (!received) return received.failure();
  const int checksumLength = line_->framing() == Line::Framing::Rtu ? kRtuChecksumLength : 0;
  if (const int error = write_echo_error(request, answer.data(), received.value(),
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

WaitPurpose ModbusMaster::purposeOf(int slave, int function, int address) const {
  WaitPurpose purpose;
  purpose.slave = slave;
  purpose.function = function;
  purpose.address = address;
  purpose.baudRate = line_->baudRate();
  return purpose;
}

Status ModbusMaster::prepare(modbus_t* ctx, const WaitPurpose& purpose) {
  const auto set = modbus_call([&] { return modbus_set_slave(ctx, purpose.slave); });
  if (set.failed()) return modbus_failure(set.error);
  if (hung_up(modbus_get_socket(ctx))) return portGone(EIO);
  WaitPurpose quietWait = purpose;
  quietWait.kind = WaitPurpose::Kind::QuietLine;
  // Stopped before anything was sent: the quiet time stays owed.
  if (line_->quiet().await(modbus_get_socket(ctx), *line_, quietWait) == WaitEnd::Stopped)
    return stopped_by_operator();
  if (auto flushed = flushQuietly(ctx); !flushed) return flushed;
  current_.sentAt = std::chrono::system_clock::now();
  current_.sent = Clock::now();
  return success();
}

// What arrives after the request is sent is this request's answer, judged by
// its content (the callers' checks and libmodbus's): the line was emptied
// right before sending, after any wait for a quiet line.
//
// The wait for the answer's first byte is the line's (its waiter may stop it);
// libmodbus then receives the frame, which is on its way by then. When the
// response timeout passes without a byte, libmodbus still takes one look at
// the line, so that its trace and its timeout failure stay its own and a byte
// that came at the last moment is still received.
Result<int> ModbusMaster::exchange(modbus_t* ctx, const std::uint8_t* request, int length,
                                   std::uint8_t* answer, const WaitPurpose& purpose) {
  const auto sent = modbus_call([&] { return modbus_send_raw_request(ctx, request, length); });
  if (sent.failed()) return fail(ctx, sent.error);
  WaitPurpose waiting = purpose;
  waiting.kind = WaitPurpose::Kind::Answer;
  waiting.until = Clock::now() + timeout_;
  const WaitEnd end = line_->waitReadable(modbus_get_socket(ctx), waiting);
  if (end == WaitEnd::Stopped) return stopped();
  const bool lastLook = end == WaitEnd::TimedOut && setContextTimeout(ctx, 1us);
  const auto received = modbus_call([&] { return modbus_receive_confirmation(ctx, answer); });
  if (lastLook) (void)setContextTimeout(ctx, timeout_);
  if (received.failed()) return fail(ctx, received.error);
  return received.rc;
}

// The request went out and its answer may still come: the next request waits
// for a quiet line as if the request had run into its timeout, that is until
// the line has been silent for one response timeout after the moment the
// answer was due (or after the last bytes that came since).
Failure ModbusMaster::stopped() {
  report(false);
  if (quietAfterTimeout_) {
    expectQuiet(timeout_);
    QuietLine& quiet = line_->quiet();
    quiet.lastActivity = std::max(quiet.lastActivity, current_.sent + timeout_);
  }
  return stopped_by_operator();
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
    line_->quiet().pending = false;
    return portGone(error);
  }
  if (error == ETIMEDOUT) {
    // Nothing, or too little, arrived: the answer may still come.
    if (quietAfterTimeout_) expectQuiet(timeout_);
  } else if (answer_may_linger(error) && line_->characterTime() > microseconds::zero()) {
    // The answer arrived but was wrong: the meter has finished talking once
    // the line has been silent for a frame's end.
    const microseconds gap =
        std::max(line_->characterTime() * kFrameGapHalfCharacters / 2, kUsbReceiveLatencyFloor);
    expectQuiet(std::min(gap, timeout_));
  }
  return modbus_failure(error);
}

void ModbusMaster::expectQuiet(Clock::duration silence) {
  line_->quiet().expect(silence, timeout_ * kQuietCapInTimeouts);
  line_->quiet().closeBound = timeout_;
}

// The flush is housekeeping, not traffic: libmodbus would trace it as
// "Bytes flushed (0)" before every request.
// modbus_set_debug() fails only without a context, which the callers have.
// A flush that fails finds a line that is gone.
Status ModbusMaster::flushQuietly(modbus_t* ctx) {
  modbus_set_debug(ctx, FALSE);
  const auto flushed = modbus_call([&] { return modbus_flush(ctx); });
  modbus_set_debug(ctx, verbose_ ? TRUE : FALSE);
  if (flushed.failed()) return portGone(flushed.error);
  return success();
}

Failure ModbusMaster::portGone(int error) const {
  if (line_->endError() != 0) error = line_->endError();
  Failure failure = modbus_failure(error);
  failure.kind = FailureKind::PortGone;
  if (line_->overNetwork()) {
    // libmodbus reports the end of the stream (the gateway closed the
    // connection) as a reset.
    failure.text = "the gateway closed the connection to " + line_->name() + " (" + failure.text +
                   "); connect again once it is back";
    return failure;
  }
  failure.text = "the port " + line_->name() + " is gone (" + failure.text +
                 "); disconnect, and connect again once it is back";
  return failure;
}

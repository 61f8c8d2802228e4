#include "link/modbus_master.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "link/modbus_error.h"
#include "link/serial_port.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultTimeoutSeconds = 5;
// The drain stops after this many response timeouts even on a line that
// never falls quiet.
constexpr int kDrainCapInTimeouts = 3;

constexpr std::uint8_t kWriteSingleRegister = MODBUS_FC_WRITE_SINGLE_REGISTER;
constexpr std::uint8_t kExceptionFlag = 0x80;
constexpr int kCrcLength = 2;
// slave, function, address (2), value (2)
constexpr int kWritePduLength = 6;

// What a function 6 answer says about the write: 0 when it echoes the
// request, otherwise the errno that libmodbus would give for it.
int echo_error(const std::array<std::uint8_t, kWritePduLength>& request, const std::uint8_t* answer,
               int length) {
  // libmodbus hands back an answer from another slave with length 0.
  if (length <= 0 || answer[0] != request[0]) return EMBBADSLAVE;
  if (answer[1] == (kWriteSingleRegister | kExceptionFlag)) {
    const int code = answer[2];
    const bool known = code >= MODBUS_EXCEPTION_ILLEGAL_FUNCTION && code < MODBUS_EXCEPTION_MAX;
    return known ? MODBUS_ENOBASE + code : EMBBADEXC;
  }
  if (answer[1] != kWriteSingleRegister || length != kWritePduLength + kCrcLength)
    return EMBBADDATA;
  return std::memcmp(answer, request.data(), kWritePduLength) == 0 ? 0 : EMBBADDATA;
}

}  // namespace

ModbusMaster::ModbusMaster(SerialPort& ser) : ser_(&ser) {}

ModbusMaster::~ModbusMaster() = default;

Result<std::unique_ptr<ModbusMaster>> ModbusMaster::create(SerialPort& ser) {
  if (!ser.isOpen()) return Failure{"the port is not open"};
  std::unique_ptr<ModbusMaster> master(new ModbusMaster(ser));
  // A fresh context answers within libmodbus's half second; the master's
  // default stands until the caller sets its own.
  if (auto timeout = master->setResponseTimeout(kDefaultTimeoutSeconds); !timeout)
    return timeout.failure();
  master->setVerbose(false);
  return master;
}

Status ModbusMaster::setResponseTimeout(int seconds) {
  const auto ctx = line();
  if (!ctx) return ctx.failure();
  if (seconds < 1) return modbus_failure(EINVAL);
  const auto set = modbus_call([&] {
    return modbus_set_response_timeout(ctx.value(), static_cast<std::uint32_t>(seconds), 0);
  });
  if (set.failed()) return modbus_failure(set.error);
  timeoutSeconds_ = seconds;
  return success();
}

void ModbusMaster::setVerbose(bool on) {
  verbose_ = on;
  if (const auto ctx = line()) modbus_set_debug(ctx.value(), on ? TRUE : FALSE);
}

void ModbusMaster::close() { closed_ = true; }

bool ModbusMaster::isClosed() const { return closed_; }

Result<std::vector<std::uint16_t>> ModbusMaster::readHoldingRegisters(int slave, int address,
                                                                      int count) {
  const auto ctx = line();
  if (!ctx) return ctx.failure();
  if (count < 1) return modbus_failure(EINVAL);
  if (auto ready = prepare(ctx.value(), slave); !ready) return ready.failure();
  std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
  const auto read = modbus_call(
      [&] { return modbus_read_registers(ctx.value(), address, count, values.data()); });
  if (read.failed()) return fail(ctx.value(), read.error);
  values.resize(static_cast<std::size_t>(read.rc));
  return values;
}

Status ModbusMaster::writeSingleRegister(int slave, int address, std::uint16_t value) {
  const auto ctx = line();
  if (!ctx) return ctx.failure();
  if (address < 0 || address > 0xFFFF) return modbus_failure(EINVAL);
  if (auto ready = prepare(ctx.value(), slave); !ready) return ready.failure();
  // Sent raw so that the whole echo can be compared; libmodbus still adds
  // and checks the CRC, frames the answer and traces both.
  const std::array<std::uint8_t, kWritePduLength> request = {
      static_cast<std::uint8_t>(slave),        kWriteSingleRegister,
      static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF),
      static_cast<std::uint8_t>(value >> 8),   static_cast<std::uint8_t>(value & 0xFF)};
  const auto sent = modbus_call(
      [&] { return modbus_send_raw_request(ctx.value(), request.data(), kWritePduLength); });
  if (sent.failed()) return fail(ctx.value(), sent.error);
  std::array<std::uint8_t, MODBUS_RTU_MAX_ADU_LENGTH> answer{};
  const auto received =
      modbus_call([&] { return modbus_receive_confirmation(ctx.value(), answer.data()); });
  if (received.failed()) return fail(ctx.value(), received.error);
  if (const int error = echo_error(request, answer.data(), received.rc))
    return fail(ctx.value(), error);
  return success();
}

Result<modbus_t*> ModbusMaster::line() const {
  if (closed_) return Failure{"the Modbus master is closed"};
  if (!ser_->isOpen()) return Failure{"the port is not open"};
  return ser_->context();
}

Status ModbusMaster::prepare(modbus_t* ctx, int slave) {
  const auto set = modbus_call([&] { return modbus_set_slave(ctx, slave); });
  if (set.failed()) return modbus_failure(set.error);
  flushQuietly(ctx);
  return success();
}

Failure ModbusMaster::fail(modbus_t* ctx, int error) {
  if (answer_may_linger(error)) drain(ctx);
  return modbus_failure(error);
}

void ModbusMaster::drain(modbus_t* ctx) {
  const int fd = modbus_get_socket(ctx);
  const auto quiet = std::chrono::seconds(timeoutSeconds_);
  const auto cap = Clock::now() + quiet * kDrainCapInTimeouts;
  auto quietUntil = Clock::now() + quiet;
  std::array<char, 256> discarded{};
  while (true) {
    const auto until = std::min(quietUntil, cap);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) break;
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // quiet long enough, or the poll failed
    if (watch.revents & (POLLERR | POLLNVAL)) break;
    const ssize_t n = ::read(fd, discarded.data(), discarded.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // the other end is gone: nothing more will come
    quietUntil = Clock::now() + quiet;
  }
  flushQuietly(ctx);
}

// The flush is housekeeping, not traffic: libmodbus would trace it as
// "Bytes flushed (0)" before every request.
void ModbusMaster::flushQuietly(modbus_t* ctx) {
  modbus_set_debug(ctx, FALSE);
  (void)modbus_call([&] { return modbus_flush(ctx); });
  modbus_set_debug(ctx, verbose_ ? TRUE : FALSE);
}

#include "link/rs485_direction.h"

#include <sys/ioctl.h>
#include <termios.h>

#include "link/modbus_error.h"
#include "link/quoted.h"
#include "link/whole_number.h"

namespace {

// libmodbus toggles RTS without looking at what the driver says, so a port
// without modem control lines would take rts-up or rts-down silently and
// never reach the bus. The lines are read and written back unchanged here
// first: a driver without them refuses that.
int modem_lines_answer(int fd) {
  int lines = 0;
  if (::ioctl(fd, TIOCMGET, &lines) == -1) return -1;
  return ::ioctl(fd, TIOCMSET, &lines);
}

// RTS as libmodbus switches it around each request, with one change: before
// the transmitter is released, the port's output is drained. libmodbus
// waits what the request takes at the rate the port was opened with; a bus
// scan changes the rate on the open port, and at a slower one RTS would drop
// while the request is still leaving the adapter.
void drain_then_set_rts(modbus_t* ctx, int on) {
  const int fd = modbus_get_socket(ctx);
  const bool toIdle = (on != 0) == (modbus_rtu_get_rts(ctx) != MODBUS_RTU_RTS_UP);
  if (toIdle) (void)::tcdrain(fd);
  int lines = 0;
  if (::ioctl(fd, TIOCMGET, &lines) == -1) return;
  if (on)
    lines |= TIOCM_RTS;
  else
    lines &= ~TIOCM_RTS;
  (void)::ioctl(fd, TIOCMSET, &lines);
}

Failure refused(const std::string& port, Rs485Mode mode, int error) {
  Failure failure = modbus_failure(error);
  failure.kind = FailureKind::OpenFailed;
  failure.text =
      "port " + port + " refuses RS-485 mode " + rs485_mode_name(mode) + ": " + failure.text;
  return failure;
}

}  // namespace

std::optional<Rs485Mode> rs485_mode_named(std::string_view name) {
  for (const Rs485ModeWord& word : kRs485ModeWords)
    if (name == word.name) return word.mode;
  return std::nullopt;
}

std::string rs485_mode_names() {
  std::string names;
  for (std::size_t i = 0; i < kRs485ModeWords.size(); ++i) {
    if (i > 0) names += i + 1 == kRs485ModeWords.size() ? " or " : ", ";
    names += kRs485ModeWords[i].name;
  }
  return names;
}

Result<int> check_rts_delay(std::string_view text) {
  const auto number = whole_number(text);
  if (!number || *number < 0 || *number > kLongestRtsDelay)
    return Failure{"invalid RTS delay: " + quoted(text) + " (0 to " +
                   std::to_string(kLongestRtsDelay) + " microseconds)"};
  return static_cast<int>(*number);
}

Status Rs485Control::apply(modbus_t* ctx, const Rs485Direction& direction,
                           const std::string& port) {
  before_.reset();
  const int fd = modbus_get_socket(ctx);
  switch (direction.mode) {
    case Rs485Mode::Off:
      return success();
    case Rs485Mode::Kernel: {
      serial_rs485 before{};
      const auto read = modbus_call([&] { return ::ioctl(fd, TIOCGRS485, &before); });
      if (read.failed()) return refused(port, direction.mode, read.error);
      const auto set =
          modbus_call([&] { return modbus_rtu_set_serial_mode(ctx, MODBUS_RTU_RS485); });
      if (set.failed()) return refused(port, direction.mode, set.error);
      before_ = before;
      return success();
    }
    case Rs485Mode::RtsUp:
    case Rs485Mode::RtsDown: {
      const auto lines = modbus_call([&] { return modem_lines_answer(fd); });
      if (lines.failed()) return refused(port, direction.mode, lines.error);
      const int rts = direction.mode == Rs485Mode::RtsUp ? MODBUS_RTU_RTS_UP : MODBUS_RTU_RTS_DOWN;
      const auto set = modbus_call([&] {
        if (direction.rtsDelay && modbus_rtu_set_rts_delay(ctx, *direction.rtsDelay) == -1)
          return -1;
        if (modbus_rtu_set_custom_rts(ctx, drain_then_set_rts) == -1) return -1;
        return modbus_rtu_set_rts(ctx, rts);
      });
      if (set.failed()) return refused(port, direction.mode, set.error);
      return success();
    }
  }
  return success();
}

void Rs485Control::restore(modbus_t* ctx) {
  if (!before_) return;
  // A port that is gone keeps nothing to restore.
  (void)::ioctl(modbus_get_socket(ctx), TIOCSRS485, &*before_);
  before_.reset();
}

#pragma once
// How the tool drives the direction of an RS-485 transceiver on a serial
// port. Adapters with automatic direction control need nothing (off). Others
// need the master to enable the transmitter while it sends and release it
// afterwards: the kernel's RS-485 mode does that in the driver (kernel), or
// libmodbus toggles RTS around each request, raised while sending (rts-up)
// or lowered while sending (rts-down), waiting a delay before and after.

#include <linux/serial.h>
#include <modbus.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

enum class Rs485Mode { Off, Kernel, RtsUp, RtsDown };

struct Rs485Direction {
  Rs485Mode mode = Rs485Mode::Off;
  // rts-up and rts-down: microseconds between enabling the transmitter and
  // the first byte, and between the last byte and releasing it. None: one
  // character time at the port's rate (libmodbus's own choice).
  std::optional<int> rtsDelay;

  bool togglesRts() const { return mode == Rs485Mode::RtsUp || mode == Rs485Mode::RtsDown; }
};

// The longest delay --rts-delay takes: far beyond any transceiver's turn-on
// time, and short enough that a typing slip cannot stall every request.
inline constexpr int kLongestRtsDelay = 100'000;

// "off", "kernel", "rts-up", "rts-down": the words of the command line and of
// the window's stored setting.
struct Rs485ModeWord {
  Rs485Mode mode;
  const char* name;
};
inline constexpr std::array<Rs485ModeWord, 4> kRs485ModeWords = {{
    {Rs485Mode::Off, "off"},
    {Rs485Mode::Kernel, "kernel"},
    {Rs485Mode::RtsUp, "rts-up"},
    {Rs485Mode::RtsDown, "rts-down"},
}};

constexpr const char* rs485_mode_name(Rs485Mode mode) {
  for (const Rs485ModeWord& word : kRs485ModeWords)
    if (word.mode == mode) return word.name;
  return "off";
}
std::optional<Rs485Mode> rs485_mode_named(std::string_view name);
// "off, kernel, rts-up or rts-down", for messages and help texts.
std::string rs485_mode_names();

// A delay in whole microseconds, 0 to kLongestRtsDelay.
Result<int> check_rts_delay(std::string_view text);

// The direction control of one open port.
class Rs485Control {
 public:
  // Sets `direction` on the connected RTU context `ctx` of port `port`. A
  // port whose driver refuses it (a pseudo-terminal, an adapter without
  // RS-485 support or without modem control lines) fails with a text that
  // names the port and the mode; the port is then as it was before.
  Status apply(modbus_t* ctx, const Rs485Direction& direction, const std::string& port);
  // Puts the driver's RS-485 settings back as they were before apply() set
  // the kernel's mode, so that the next program on the port finds them as
  // it left them; call before the context closes. Nothing to do otherwise.
  void restore(modbus_t* ctx);

 private:
  std::optional<serial_rs485> before_;
};

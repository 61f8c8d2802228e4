/*
 * Translates between baud rates and termios speed constants through one table searched in both
 * directions, and counts the bits that a byte takes on the line. A rate or constant missing from
 * the table gives an empty result.
 */
#include "line_speed.h"

namespace {

struct Rate {
  int baud;
  speed_t speed;
};

constexpr Rate kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

}  // namespace

std::optional<int> line_baud(speed_t speed) {
  for (const Rate& rate : kRates) {
    if (rate.speed == speed) return rate.baud;
  }
  // B0 ends up here too, as the table has no entry for it.
  return std::nullopt;
}

int bits_per_byte(const termios& settings) {
  int dataBits = 8;
  switch (settings.c_cflag & CSIZE) {
    case CS5:
      dataBits = 5;
      break;
    case CS6:
      dataBits = 6;
      break;
    case CS7:
      dataBits = 7;
      break;
    // CS8 falls to the default and keeps the 8 set above.
    default:
      break;
  }
  const int parity = (settings.c_cflag & PARENB) ? 1 : 0;
  const int stopBits = (settings.c_cflag & CSTOPB) ? 2 : 1;
  // The leading 1 is the start bit: 8 data bits without parity and with one stop bit make 10, and
  // with parity and two stop bits 12.
  return 1 + dataBits + parity + stopBits;
}

std::optional<speed_t> terminal_speed(int baud) {
  for (const Rate& rate : kRates) {
    if (rate.baud == baud) return rate.speed;
  }
  return std::nullopt;
}

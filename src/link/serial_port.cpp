#include "link/serial_port.h"

#include <termios.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "link/modbus_error.h"
#include "link/quoted.h"
#include "link/whole_number.h"

namespace {

// The rates that libmodbus 3.1.6 sets on a Linux line (it silently replaces
// any other rate by 9600), each with the terminal's speed constant for it.
struct LineRate {
  int baud;
  speed_t speed;
};
constexpr std::array<LineRate, 23> kLineRates = {{
    {110, B110},         {300, B300},         {600, B600},         {1200, B1200},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},
    {38400, B38400},     {57600, B57600},     {115200, B115200},   {230400, B230400},
    {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2500000, B2500000},
    {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
}};

// The row of kLineRates for `baud`, or none.
const LineRate* line_rate(long long baud) {
  const auto row = std::find_if(kLineRates.begin(), kLineRates.end(),
                                [baud](const LineRate& rate) { return rate.baud == baud; });
  return row == kLineRates.end() ? nullptr : &*row;
}

Result<int> number_in(std::string_view text, int low, int high, const std::string& what) {
  const auto number = whole_number(text);
  if (!number || *number < low || *number > high)
    return Failure{"invalid " + what + ": " + quoted(text) + " (" + std::to_string(low) + " to " +
                   std::to_string(high) + ")"};
  return static_cast<int>(*number);
}

Result<char> parity_letter(std::string_view text) {
  const std::string_view letter = trim_blanks(text);
  if (letter == "N" || letter == "E" || letter == "O") return letter.front();
  return Failure{"invalid parity: " + quoted(text) + " (N, E or O)"};
}

// A whole number used as a switch (0 is off); a stored truth value reads as
// "true" or "false".
Result<bool> flow_control_switch(std::string_view text) {
  std::string word(trim_blanks(text));
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (word == "true") return true;
  if (word == "false") return false;
  if (const auto number = whole_number(word)) return *number != 0;
  return Failure{"invalid software flow control switch: " + quoted(text)};
}

Failure no_port_chosen() { return Failure{"no port chosen", 0, FailureKind::NoPort}; }

Failure framing_refused(Failure failure) {
  failure.kind = FailureKind::FramingRefused;
  return failure;
}

// A failure of the open itself, after the port was claimed.
Failure open_failed(Failure failure) {
  failure.kind = FailureKind::OpenFailed;
  return failure;
}

// libmodbus clears IXON and IXOFF when it connects; they are set again here.
int set_software_flow_control(int fd) {
  termios tios{};
  if (tcgetattr(fd, &tios) == -1) return -1;
  tios.c_iflag |= IXON | IXOFF;
  return tcsetattr(fd, TCSANOW, &tios);
}

}  // namespace

Result<int> check_baud_rate(std::string_view text) {
  const auto number = whole_number(text);
  if (!number)
    return Failure{"invalid baud rate: " + quoted(text), 0, FailureKind::BaudRateRefused};
  if (!line_rate(*number))
    return Failure{"baud rate not supported by the line: " + std::to_string(*number), 0,
                   FailureKind::BaudRateRefused};
  return static_cast<int>(*number);
}

Result<LineSettings> check_line_settings(const LineSettingsInput& input) {
  LineSettings settings;
  const auto baud = check_baud_rate(input.baudRate);
  if (!baud) return baud.failure();
  settings.baudRate = baud.value();
  settings.port = input.port;
  if (trim_blanks(settings.port).empty()) return no_port_chosen();
  const auto stop = number_in(input.stopbits, 1, 2, "stop bits");
  if (!stop) return framing_refused(stop.failure());
  settings.stopBits = stop.value();
  const auto data = number_in(input.bytesize, 5, 8, "data bits");
  if (!data) return framing_refused(data.failure());
  settings.dataBits = data.value();
  const auto parity = parity_letter(input.parity);
  if (!parity) return framing_refused(parity.failure());
  settings.parity = parity.value();
  const auto flow = flow_control_switch(input.xonxoff);
  if (!flow) return framing_refused(flow.failure());
  settings.xonxoff = flow.value();
  return settings;
}

SerialPort::~SerialPort() { (void)close(); }

Status SerialPort::configure(const LineSettingsInput& input) {
  if (isOpen()) return Failure{"the port is open; close it before changing its settings"};
  const auto checked = check_line_settings(input);
  if (!checked) return checked.failure();
  settings_ = checked.value();
  return success();
}

Status SerialPort::setRs485Direction(const Rs485Direction& direction) {
  if (isOpen()) return Failure{"the port is open; close it before changing its settings"};
  rs485_ = direction;
  return success();
}

Status SerialPort::open() {
  if (isOpen()) return Failure{"the port is already open"};
  if (settings_.port.empty()) return no_port_chosen();
  const LineSettings& s = settings_;
  if (auto claimed = lock_.acquire(s.port); !claimed) return claimed;
  modbus_t* ctx = nullptr;
  const auto created = modbus_call([&] {
    ctx = modbus_new_rtu(s.port.c_str(), s.baudRate, s.parity, s.dataBits, s.stopBits);
    return ctx ? 0 : -1;
  });
  if (created.failed()) {
    lock_.release();
    return open_failed(modbus_failure(created.error));
  }
  const auto connected = modbus_call([&] { return modbus_connect(ctx); });
  if (connected.failed()) {
    modbus_free(ctx);
    lock_.release();
    Failure failure = open_failed(modbus_failure(connected.error));
    failure.text = "could not open port " + s.port + ": " + failure.text;
    return failure;
  }
  if (s.xonxoff) {
    const auto flow =
        modbus_call([&] { return set_software_flow_control(modbus_get_socket(ctx)); });
    if (flow.failed()) {
      modbus_close(ctx);
      modbus_free(ctx);
      lock_.release();
      return open_failed(modbus_failure(flow.error));
    }
  }
  // A port that refuses the transceiver's direction control is closed
  // again: half set up, its requests would never reach the bus.
  if (auto direction = rs485Control_.apply(ctx, rs485_, s.port); !direction) {
    modbus_close(ctx);
    modbus_free(ctx);
    lock_.release();
    return direction;
  }
  lock_.setExclusive();
  // Whatever the line delivered before this open (a late answer to another
  // program, noise from plugging in) is no answer to this program's first
  // request.
  if (const auto flushed = modbus_call([&] { return modbus_flush(ctx); }); flushed.failed()) {
    rs485Control_.restore(ctx);
    modbus_close(ctx);
    modbus_free(ctx);
    lock_.release();
    Failure failure = modbus_failure(flushed.error);
    failure.text = "could not open port " + settings_.port + ": " + failure.text;
    return failure;
  }
  ctx_ = ctx;
  return success();
}

Status SerialPort::setBaudRate(int baud) {
  if (!ctx_) return Failure{"the port is not open"};
  const LineRate* rate = line_rate(baud);
  if (!rate)
    return Failure{"baud rate not supported by the line: " + std::to_string(baud), 0,
                   FailureKind::BaudRateRefused};
  const speed_t speed = rate->speed;
  const int fd = modbus_get_socket(ctx_);
  // Whatever is still on its way in was framed at the old rate: it is
  // thrown away with the change, before the first request at the new one.
  const auto changed = modbus_call([&] {
    termios tios{};
    if (tcgetattr(fd, &tios) == -1) return -1;
    if (cfsetispeed(&tios, speed) == -1 || cfsetospeed(&tios, speed) == -1) return -1;
    if (tcsetattr(fd, TCSADRAIN, &tios) == -1) return -1;
    return tcflush(fd, TCIFLUSH);
  });
  if (changed.failed()) {
    Failure failure = modbus_failure(changed.error);
    failure.text = "could not set port " + settings_.port + " to " + std::to_string(baud) +
                   " baud: " + failure.text;
    return failure;
  }
  settings_.baudRate = baud;
  return success();
}

Status SerialPort::close() {
  if (!ctx_) return success();
  // A request that failed a moment ago may still be answered: the answer
  // would reach whoever opens the port next, as the answer to a request of
  // theirs. It is waited out here: the rest of the quiet time the failure
  // asked for (one response timeout of silence after a timeout, a frame gap
  // after a garbled answer). Bytes that keep coming do not prolong it past
  // that silence counted from now, and never past one response timeout: the
  // operator is waiting to disconnect or to leave, and the
  // flush below and the next program's own flush at its open throw away
  // whatever comes later. A line that is clean costs nothing.
  quiet().awaitBeforeClose(modbus_get_socket(ctx_), *this, settings_.baudRate);
  modbus_set_debug(ctx_, FALSE);
  // A port that is gone has nothing left to flush; it is closed all the same.
  (void)modbus_call([&] { return modbus_flush(ctx_); });
  rs485Control_.restore(ctx_);
  // modbus_close() puts the terminal settings back as they were before the
  // open and reports nothing. The claim goes last, so that nobody else sets
  // the line up before that.
  modbus_close(ctx_);
  modbus_free(ctx_);
  ctx_ = nullptr;
  lock_.release();
  return success();
}

bool SerialPort::isOpen() const { return ctx_ != nullptr; }

std::chrono::microseconds SerialPort::characterTime() const {
  const int bits = settings_.bitsPerCharacter();
  const long long micros = (1'000'000LL * bits + settings_.baudRate - 1) / settings_.baudRate;
  return std::chrono::microseconds(micros);
}

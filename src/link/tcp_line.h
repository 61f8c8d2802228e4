#pragma once
// A Modbus TCP connection to a gateway (an RS-485-to-Ethernet converter) or
// to a meter that speaks Modbus TCP. The slave address of each request is the
// unit id.

#include <modbus.h>

#include <chrono>
#include <string>
#include <string_view>

#include "link/line.h"
#include "result.h"

struct TcpAddress {
  std::string host;
  int port = 502;  // the Modbus TCP port
};

// "HOST", "HOST:PORT", "[IPv6]" or "[IPv6]:PORT"; the port 1 to 65535.
Result<TcpAddress> parse_tcp_address(std::string_view text);

// "HOST:PORT", or "[IPv6]:PORT", as failure texts name the address.
std::string tcp_address_text(const TcpAddress& address);

// The failure of a look-up of `address` that getaddrinfo() answered with
// `error`: the host was not found, and why when the system says more.
Failure host_not_found(const TcpAddress& address, int error);

// The failure text of a connect to `name` ("HOST:PORT") that failed with
// `error` (as libmodbus leaves it) within `timeout`: a connect that got no
// answer in time says so, and how long it waited.
std::string tcp_connect_failure_text(const std::string& name, int error,
                                     std::chrono::microseconds timeout);

class TcpLine : public Line {
 public:
  TcpLine() = default;
  ~TcpLine() override;
  TcpLine(const TcpLine&) = delete;
  TcpLine& operator=(const TcpLine&) = delete;

  // Connects within `timeout`; fails with a text that names the address: no
  // answer in time, host not found, connection refused.
  Status open(const TcpAddress& address, std::chrono::microseconds timeout);
  // Safe to call twice and on a line that is not open.
  void close();

  bool isOpen() const override { return ctx_ != nullptr; }
  modbus_t* context() const override { return ctx_; }
  Framing framing() const override { return Framing::Tcp; }
  std::string name() const override { return name_; }
  // Answers are framed by TCP: a read's sorted by its transaction id, a
  // write's by its echo (see write_echo.h).
  std::chrono::microseconds characterTime() const override {
    return std::chrono::microseconds::zero();
  }

 private:
  modbus_t* ctx_ = nullptr;
  std::string name_;
};

/*
 * Turns a typed address into a host and port, and keeps one libmodbus TCP context connected to it.
 * open() first drops an earlier connection, then looks the host up, creates the context, sets its
 * timeout and connects. ctx_ is assigned only after the connect succeeded, so a failure on the way
 * leaves the line closed, and a context already created is freed there.
 */
#include "link/tcp_line.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "link/modbus_error.h"
#include "link/quoted.h"
#include "link/seconds_text.h"

namespace {

Result<int> tcp_port(std::string_view text) {
  int port = 0;
  // from_chars stops at the first character that is no digit, so the end is compared too: "502x"
  // would otherwise pass as 502. Unlike whole_number(), this takes no blanks and no plus sign.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 1 ||
      port > 65535)
    return Failure{"invalid TCP port: " + quoted(text) + " (1 to 65535)"};
  return port;
}

// libmodbus reports a name that does not resolve as "Connection refused", so
// the name is looked up here first.
Status look_up(const TcpAddress& address, const std::string& service) {
  // Either IP version will do, and the addresses found are thrown away: only whether the name
  // resolves matters here.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int error = ::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found);
  if (error == 0) {
    ::freeaddrinfo(found);
    return success();
  }
  return host_not_found(address, error);
}

}  // namespace

std::string tcp_address_text(const TcpAddress& address) {
  // A host with a colon in it is an IPv6 address; without brackets "::1" and port 502 would run
  // together as "::1:502".
  return address.host.find(':') == std::string::npos
             ? address.host + ":" + std::to_string(address.port)
             : "[" + address.host + "]:" + std::to_string(address.port);
}

Failure host_not_found(const TcpAddress& address, int error) {
  // With EAI_SYSTEM the cause is in errno, not in `error`, so this must run before another call
  // overwrites errno.
  std::string text = "host not found: " + address.host;
  if (error == EAI_AGAIN)
    text += " (the name service did not answer)";
  else if (error == EAI_SYSTEM)
    text += std::string(" (") + std::strerror(errno) + ")";
  return Failure{text};
}

std::string tcp_connect_failure_text(const std::string& name, int error,
                                     std::chrono::microseconds timeout) {
  const std::string what = "could not connect to " + name + ": ";
  // libmodbus gives up on a connect still in progress when its wait ends.
  if (error == EINPROGRESS || error == ETIMEDOUT)
    return what + "no answer within " + seconds_text(timeout) + " s";
  if (error == ECONNREFUSED) return what + "connection refused (nothing listens at that port)";
  return what + modbus_strerror(error);
}

Result<TcpAddress> parse_tcp_address(std::string_view text) {
  const Failure invalid{"invalid address: " + quoted(text) + " (HOST[:PORT])"};
  TcpAddress address;
  // Unset when no port was written, and address.port keeps its 502. Set but empty, as in "gw:", it
  // goes to tcp_port() and is refused.
  std::optional<std::string_view> port;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return invalid;
    // For "[::1]:1502" the bracket closes at index 4: the host is the 3 characters from index 1,
    // and the rest is ":1502".
    address.host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return invalid;
    if (!rest.empty()) port = rest.substr(1);
  } else if (const auto colon = text.find(':');
             colon != std::string_view::npos && text.rfind(':') == colon) {
    address.host = text.substr(0, colon);
    port = text.substr(colon + 1);
  } else {
    // No colon, or several: an IPv6 address without brackets has no port.
    address.host = text;
  }
  // Catches "", "[]" and ":502" alike.
  if (address.host.empty()) return invalid;
  if (port) {
    const auto number = tcp_port(*port);
    if (!number) return number.failure();
    address.port = number.value();
  }
  return address;
}

TcpLine::~TcpLine() { close(); }

Status TcpLine::open(const TcpAddress& address, std::chrono::microseconds timeout) {
  // A failed open does not bring the earlier connection back, and name_ already holds the new
  // address then.
  close();
  name_ = tcp_address_text(address);
  const std::string service = std::to_string(address.port);
  if (auto found = look_up(address, service); !found) return found;
  modbus_t* ctx = nullptr;
  const auto created = modbus_call([&] {
    ctx = modbus_new_tcp_pi(address.host.c_str(), service.c_str());
    return ctx ? 0 : -1;
  });
  if (created.failed()) return modbus_failure(created.error);
  // libmodbus waits for the connection as long as for an answer.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  // libmodbus refuses a microsecond part above 999999, hence the split: 2500000 us become 2 s and
  // 500000 us.
  const auto timed = modbus_call([&] {
    return modbus_set_response_timeout(ctx, static_cast<std::uint32_t>(seconds.count()),
                                       static_cast<std::uint32_t>((timeout - seconds).count()));
  });
  if (timed.failed()) {
    modbus_free(ctx);
    return modbus_failure(timed.error);
  }
  const auto connected = modbus_call([&] { return modbus_connect(ctx); });
  if (connected.failed()) {
    modbus_free(ctx);
    Failure failure = modbus_failure(connected.error);
    failure.text = tcp_connect_failure_text(name_, connected.error, timeout);
    return failure;
  }
  ctx_ = ctx;
  return success();
}

void TcpLine::close() {
  if (!ctx_) return;
  // modbus_free() does not close the socket, so modbus_close() goes first; the null pointer then
  // turns a second close() into a no-op.
  modbus_close(ctx_);
  modbus_free(ctx_);
  ctx_ = nullptr;
}

#pragma once
// The Modbus master bound to an open line (a serial port with RTU framing, or
// a TCP connection). It sets the response timeout, the traffic trace and the
// slave on the line's libmodbus context and never closes the line itself.
//
// libmodbus takes the first complete frame with the right slave, function
// and register count as the answer, and checks nothing of a single-register
// write's echo. A late answer to a request that timed out would therefore be
// taken as the answer to the next one. So:
// - the line is flushed before every request;
// - after a timeout, the next request is sent only once the line has been
//   quiet for one response timeout: a late answer may still come (see
//   quiet_line.h; at most three response timeouts in all). The wait is paid
//   lazily, at the start of the next request or when the line is closed,
//   and only for what is left of it;
// - after an answer that arrived but was wrong (bad CRC, noise, another
//   slave, a wrong length or function) the meter has finished talking: on a
//   serial line the next request waits only for the silence that ends a
//   frame (kFrameGap in modbus_master.cpp); over TCP it goes at once, since
//   the transaction id sorts the answers;
// - on a serial line, bytes already waiting when the request has left the
//   tool began before the meter could have heard it: a stale answer. They
//   are thrown away, the request fails and the next one waits for a quiet
//   line;
// - a write's echo is compared with the request byte for byte.
// A line that is gone (hung up, unplugged) fails every request at once.

#include <modbus.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "result.h"

class Line;

class ModbusMaster {
 public:
  using Clock = std::chrono::steady_clock;

  // A new master on an open line, with a response timeout of five seconds
  // and the trace off; fails when the line is not open.
  static Result<std::unique_ptr<ModbusMaster>> create(Line& line);
  ~ModbusMaster();
  ModbusMaster(const ModbusMaster&) = delete;
  ModbusMaster& operator=(const ModbusMaster&) = delete;

  // More than zero; fractions of a second are kept to the microsecond.
  Status setResponseTimeout(std::chrono::microseconds timeout);
  std::chrono::microseconds responseTimeout() const { return timeout_; }
  // libmodbus's trace of every frame sent and received, on standard output.
  void setVerbose(bool on);
  // Whether a request that timed out makes the next one wait for a quiet
  // line (on by default). A bus scan turns it off: each probe goes to
  // another address or rate, and the scan tells a late answer by the address
  // it carries (see otherSlaveAnswer()).
  void setQuietAfterTimeout(bool on) { quietAfterTimeout_ = on; }
  bool quietAfterTimeout() const { return quietAfterTimeout_; }
  // One request as it went: when it left the tool (after any wait for a
  // quiet line, on the wall clock for time stamps and on the steady clock),
  // and whether an answer came back (a value, an echo or a Modbus exception)
  // and after how long. A request that failed before it was sent (a line
  // already gone) is not reported.
  struct RequestRecord {
    std::chrono::system_clock::time_point sentAt;
    Clock::time_point sent;
    bool answered = false;
    Clock::duration roundTrip{};
  };
  // Called after each request that was sent; none by default.
  void setRequestObserver(std::function<void(const RequestRecord&)> observer) {
    observer_ = std::move(observer);
  }

  // Forgets the line; later requests fail. Safe to call twice.
  void close();
  bool isClosed() const;

  // Function 3. A late or garbled answer to an earlier request is never
  // taken as the answer to this one.
  Result<std::vector<std::uint16_t>> readHoldingRegisters(int slave, int address, int count);
  // Function 6; returns when the slave has echoed this very write.
  Status writeSingleRegister(int slave, int address, std::uint16_t value);

  // On a serial line, the frame that the last read received from another
  // slave than the one asked, whole (slave, PDU, CRC), for a bus scan to tell
  // which of its earlier probes it answered late. libmodbus hands such a
  // frame back without checking its CRC. Empty when the last read got no
  // such frame.
  const std::vector<std::uint8_t>& otherSlaveAnswer() const { return otherSlaveAnswer_; }

 private:
  explicit ModbusMaster(Line& line);
  Result<modbus_t*> context() const;
  Status prepare(modbus_t* ctx, int slave);
  // Sends `request` (slave and PDU) and receives the answer's frame into
  // `answer`; its length, or the failure.
  Result<int> exchange(modbus_t* ctx, const std::uint8_t* request, int length,
                       std::uint8_t* answer);
  Status checkNothingWaiting(modbus_t* ctx, Clock::time_point sendStart, int requestLength);
  Failure fail(modbus_t* ctx, int error);
  Failure staleAnswer(modbus_t* ctx);
  void expectQuiet(Clock::duration silence);
  Status flushQuietly(modbus_t* ctx);
  Failure portGone(int error) const;
  void report(bool answered);

  Line* line_;
  std::chrono::microseconds timeout_;
  bool verbose_ = false;
  bool closed_ = false;
  bool quietAfterTimeout_ = true;
  std::function<void(const RequestRecord&)> observer_;
  RequestRecord current_;
  std::vector<std::uint8_t> otherSlaveAnswer_;
};

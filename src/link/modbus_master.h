#pragma once
// The Modbus master bound to an open line (a serial port with RTU framing, or
// a TCP connection). It sets the response timeout, the traffic trace and the
// slave on the line's libmodbus context and never closes the line itself.
//
// libmodbus takes the first complete frame with the right slave, function
// and length as the answer, and checks nothing of a single-register write's
// echo. An RTU frame carries no request number, so a late answer to a
// request that timed out would be taken as the answer to the next request
// of the same length. So:
// - whatever the line holds before a request (a late answer, noise) is
//   thrown away right before the request is sent;
// - after a timeout, the next request is sent only once the line has been
//   quiet for one response timeout: a late answer may still come (see
//   quiet_line.h; at most three response timeouts in all). The wait is paid
//   lazily, at the start of the next request or when a serial port is
//   closed, and only for what is left of it. The same wait belongs to the
//   line, so a new master on it (a reconnection) and a serial port's close
//   (the next program) keep it; a bus scan turns it off
//   (setQuietAfterTimeout);
// - after an answer that arrived but was wrong (bad CRC, noise, another
//   slave, a wrong length or function) the meter has finished talking: on a
//   serial line the next request waits only for the silence that ends a
//   frame (3.5 characters, never less than a USB adapter's latency but never
//   more than the response timeout; see modbus_master.cpp); over TCP it goes
//   at once: a read's answer is sorted by its transaction id, a write's by
//   its echo;
// - what arrives after the request is judged by its content alone: slave,
//   function, length (a read's byte count) and CRC, and a write's echo byte
//   for byte. Never by when it arrived: a pseudo-terminal, a USB adapter or
//   a serial device server hands bytes over in batches and returns from the
//   drain before they are on any wire, so a quick meter's answer may be
//   waiting before the tool even looks, and a busy tool may look late.
// What these rules cannot tell apart: an answer that comes later than the
// quiet wait covers (more than two response timeouts after its request, or
// to a program that was killed before it could wait) and that has the slave,
// function and length of the request then on the line. It is taken as that
// request's answer; a meter that answers so late needs a longer timeout.
// A line that is gone (hung up, unplugged) fails every request at once.
//
// The waits for an answer and for a quiet line go through the line's waiter
// (line_wait.h). One that the waiter stops fails the request as stopped;
// after a request that was sent, the line is then owed the same quiet time
// as after a timeout, so that a late answer is not taken by the next one.

#include <modbus.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "link/line_wait.h"
#include "result.h"

class Line;

class ModbusMaster {
 public:
  using Clock = std::chrono::steady_clock;

  // A new master on an open line, with the default response timeout
  // (link/response_timeout.h) and the trace off; fails when the line is not
  // open.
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
  // and after how long. Every request that was handed to the line is
  // reported: answered, or failed (no answer in time, a garbled or wrong
  // answer, a send that failed). A request refused before that (a closed
  // master, a slave, address or count out of range, a line found gone or a flush
  // that failed before sending) is not.
  struct RequestRecord {
    std::chrono::system_clock::time_point sentAt;
    Clock::time_point sent;
    bool answered = false;
    Clock::duration roundTrip{};
  };
  // Called after each request handed to the line (see RequestRecord); none
  // by default.
  void setRequestObserver(std::function<void(const RequestRecord&)> observer) {
    observer_ = std::move(observer);
  }

  // Forgets the line; later requests fail. Safe to call twice.
  void close();
  bool isClosed() const;

  // Function 3. A garbled answer fails the request; the line rules above keep
  // a late answer to an earlier request away from this one.
  Result<std::vector<std::uint16_t>> readHoldingRegisters(int slave, int address, int count);
  // Function 6; returns when the slave has echoed this very write.
  Status writeSingleRegister(int slave, int address, std::uint16_t value);

  // On a serial line, the frame that the last read received from another
  // slave than the one asked, whole (slave, PDU, CRC), for a bus scan to tell
  // which of its earlier probes it answered late. libmodbus hands such a
  // frame back without checking its CRC. Empty when the last read got no
  // such frame, or was refused before sending.
  const std::vector<std::uint8_t>& otherSlaveAnswer() const { return otherSlaveAnswer_; }

 private:
  explicit ModbusMaster(Line& line);
  Result<modbus_t*> context() const;
  // What the waits of a request to `slave` (function, first register) are for.
  WaitPurpose purposeOf(int slave, int function, int address) const;
  Status prepare(modbus_t* ctx, const WaitPurpose& purpose);
  // Sends `request` (slave and PDU) and receives the answer's frame into
  // `answer`; its length, or the failure.
  Result<int> exchange(modbus_t* ctx, const std::uint8_t* request, int length, std::uint8_t* answer,
                       const WaitPurpose& purpose);
  Failure stopped();
  bool setContextTimeout(modbus_t* ctx, std::chrono::microseconds timeout);
  Failure fail(modbus_t* ctx, int error);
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

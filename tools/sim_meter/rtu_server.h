#pragma once
// The meter on a pseudo-terminal: waits for a request or a stop signal, reads
// frames through libmodbus RTU, keeps the line's timing and sends the answers
// that the responder decides. With --rtu-tcp the same frames go over a TCP
// connection instead (one client at a time), as a serial device server in
// raw mode passes them on.

#include <modbus.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "options.h"
#include "pseudo_terminal.h"
#include "responder.h"

class RtuServer {
 public:
  RtuServer(const Options& options, Responder& responder);
  ~RtuServer();
  RtuServer(const RtuServer&) = delete;
  RtuServer& operator=(const RtuServer&) = delete;

  // Serves until a stop signal or a hang-up; returns the exit status.
  int run();

 private:
  enum class Outcome { kContinue, kStop, kHangUp };

  bool start();
  int runOverTcp();
  bool listen();
  void dropClient();
  bool clientClosed() const;
  int lineFd() const;
  bool toolAtLineSpeed() const;
  Outcome serveOne();
  int receive(std::uint8_t* frame);
  int receiveAgain(std::uint8_t* frame);
  Outcome deliver(const Reply& reply, int requestLength);
  double turnaroundMs(int requestLength) const;
  bool send(const Reply& reply);
  bool sendNoiseBurst(int milliseconds);
  bool writeRaw(const std::vector<std::uint8_t>& bytes);
  void resetModbus(int slave);

  Options options_;
  Responder& responder_;
  std::optional<speed_t> lineSpeed_;  // with --baud: the only speed answered
  PseudoTerminal terminal_;
  SymbolicLink link_;
  modbus_t* modbus_ = nullptr;
  int listenFd_ = -1;  // --rtu-tcp
  int clientFd_ = -1;  // -1 while no client is connected
};

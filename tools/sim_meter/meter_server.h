#pragma once
// The simulated meter's main loop: waits for a request on the pseudo-terminal
// or a stop signal, answers through libmodbus, injects the configured faults.

#include <modbus.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "fault_rules.h"
#include "options.h"
#include "pseudo_terminal.h"
#include "register_bank.h"
#include "request_log.h"

class MeterServer {
 public:
  explicit MeterServer(const Options& options);
  ~MeterServer();
  MeterServer(const MeterServer&) = delete;
  MeterServer& operator=(const MeterServer&) = delete;

  // Serves until a stop signal or a hang-up; returns the exit status.
  int run();

 private:
  enum class Outcome { kContinue, kStop, kHangUp };

  bool start();
  Outcome serveOne();
  Outcome answer(const Request& request, int requestLength);
  void send(const std::vector<std::uint8_t>& frame, const FaultPlan& plan);
  bool writeRaw(const std::vector<std::uint8_t>& bytes);
  bool waitUnlessStopped(double milliseconds);
  void resetModbus();
  double secondsSinceStart() const;

  Options options_;
  PseudoTerminal terminal_;
  SymbolicLink link_;
  RequestLog log_;
  RegisterBank bank_;
  FaultInjector faults_;
  modbus_t* modbus_ = nullptr;
  std::chrono::steady_clock::time_point started_;
};

// Makes SIGTERM, SIGINT and SIGHUP end MeterServer::run cleanly.
bool installStopSignals();

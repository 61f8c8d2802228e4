#pragma once
// The meter as a Modbus TCP server: listens, serves one client at a time (the
// next is accepted when one goes), reads requests through libmodbus and sends
// the answers that the responder decides.

#include <modbus.h>

#include <cstdint>
#include <vector>

#include "options.h"
#include "responder.h"

class TcpServer {
 public:
  TcpServer(const Options& options, Responder& responder);
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Serves until a stop signal or a hang-up; returns the exit status.
  int run();

 private:
  enum class Outcome { kContinue, kStop, kHangUp };

  bool start();
  void acceptClient();
  void dropClient();
  Outcome serveOne();
  Outcome deliver(const Reply& reply, const std::uint8_t* request);
  void send(const std::vector<std::uint8_t>& bytes);

  Options options_;
  Responder& responder_;
  modbus_t* modbus_ = nullptr;
  int listenFd_ = -1;
  int clientFd_ = -1;  // -1 while no client is connected
};

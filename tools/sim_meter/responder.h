#pragma once
// The simulated meters behind one line, whatever carries the frames: records
// each request, decides its faults and lets the addressed meter's registers
// answer it.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fault_rules.h"
#include "line_log.h"
#include "options.h"
#include "random_faults.h"
#include "register_bank.h"
#include "request.h"

// What the line is to do about one request.
struct Reply {
  enum class Action {
    kNone,    // not for this meter (another slave, a broadcast): nothing at all
    kSilent,  // acted on by no one, answered by no one
    kHangUp,  // close the line and end
    kSend,    // send `frame`, spoiled as the flags say
  };
  Action action = Action::kNone;
  std::vector<std::uint8_t> frame;  // slave address and PDU, without header or check
  int lateMs = 0;
  bool badCrc = false;
  bool garbage = false;
  int noiseBurstMs = 0;  // noise this long instead of the answer
  int splitMs = 0;       // a pause this long in the middle of the answer
  // The answer log's account of it: "values=17224,0", "echo", "echo kept=10000",
  // "exception=2", "silent", "hangup", "garbage" or "noise-burst=MS", with
  // "late=MS", "wrong-slave=N", "bad-crc" and "split=MS" ahead where they
  // apply.
  std::string summary;
};

class Responder {
 public:
  explicit Responder(const Options& options);

  // Opens the request and answer logs; false with a reason in `error`.
  bool open(std::string* error);

  // The slave address that the line's Modbus context starts with.
  int firstSlave() const { return options_.slaves.front(); }
  bool serves(int slave) const { return banks_.contains(slave); }

  // Records the request and decides what the line does about it.
  Reply respond(const Request& request);

 private:
  Reply answer(const Request& request, RegisterBank& bank, const FaultPlan& plan);
  double secondsSinceStart() const;

  Options options_;
  std::map<int, RegisterBank> banks_;  // by slave address
  FaultInjector faults_;
  RandomFaults randomFaults_;
  LineLog requestLog_;
  LineLog answerLog_;
  std::chrono::steady_clock::time_point started_;
};

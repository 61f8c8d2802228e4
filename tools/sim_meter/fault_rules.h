#pragma once
// Faults that the simulated meter injects into its answers, each optionally
// limited to requests that touch given registers.

#include <optional>
#include <string>
#include <vector>

enum class FaultKind {
  kSilent,
  kLate,
  kException,
  kBadCrc,
  kWrongSlave,
  kGarbage,
  kHangup,
  kIgnoreWrites,
  kNoiseBurst,
  kSplit,
};
constexpr int kFaultKinds = static_cast<int>(FaultKind::kSplit) + 1;

// A set of register addresses, of one slave or of every slave; empty means
// "every request".
class AddressScope {
 public:
  // Parses "[SLAVE:]ADDR[,ADDR|FIRST-LAST...]" (the text after '@').
  static std::optional<AddressScope> parse(const std::string& text, std::string* error);

  // True when the scope is empty, or when the request is for the scope's
  // slave (if it names one) and one of [first, first + count) is in it; a
  // request without registers (count 0) touches only the empty scope.
  bool touches(int slave, int first, int count) const;

 private:
  struct Range {
    int first;
    int last;
  };
  std::vector<Range> ranges_;
  std::optional<int> slave_;
};

struct FaultRule {
  FaultKind kind;
  // delay in ms, exception code, slave address, requests before hang-up,
  // length of a noise burst or of the pause inside an answer, in ms
  int argument = 0;
  AddressScope scope;
};

// The faults that apply to one request: the first rule of each kind (in
// command-line order) whose scope the request touches.
struct FaultPlan {
  bool silent = false;
  bool hangup = false;
  int lateMs = 0;
  int exceptionCode = 0;
  bool badCrc = false;
  std::optional<int> wrongSlave;
  bool garbage = false;
  bool ignoreWrites = false;
  int noiseBurstMs = 0;  // noise this long instead of the answer
  int splitMs = 0;       // a pause this long in the middle of the answer
};

// Keeps the rules and the per-rule request counts that --hangup needs.
class FaultInjector {
 public:
  explicit FaultInjector(std::vector<FaultRule> rules);

  // Decides the faults for a request to `slave` touching [first, first +
  // count); counts the request against each matching hang-up rule.
  FaultPlan planFor(int slave, int first, int count);

 private:
  std::vector<FaultRule> rules_;
  std::vector<int> matchedRequests_;
};

// A number in decimal or, with a 0x prefix, hexadecimal, within [min, max].
std::optional<long> parse_number(const std::string& text, long min, long max);

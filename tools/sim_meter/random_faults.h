#pragma once
// Faults drawn at random, for a long soak run: each rule hits a request with a
// probability of its own, drawn anew for every request and rule from a seeded
// engine, so that a seed replays the same faults on the same requests.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fault_rules.h"

struct RandomFaultRule {
  FaultKind kind = FaultKind::kSilent;
  int permille = 0;  // 0-1000
  int argument = 0;  // delay in ms or exception code

  // "KIND:PERMILLE[:ARG]": silent, late:P:MS, exception:P:CODE, bad-crc,
  // garbage, noise-burst:P:MS, split:P:MS.
  static std::optional<RandomFaultRule> parse(const std::string& text, std::string* error);
};

class RandomFaults {
 public:
  RandomFaults(std::vector<RandomFaultRule> rules, std::uint32_t seed);

  // Draws once for every rule and adds the faults that hit to `plan`. A delay
  // or exception code already in the plan stays.
  void addTo(FaultPlan& plan);

 private:
  std::vector<RandomFaultRule> rules_;
  std::mt19937 engine_;  // its sequence is fixed by the standard for a seed
};

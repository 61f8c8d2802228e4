/*
 * Turns rule texts into fault rules and rolls those rules against requests. A text is split at
 * colons and checked against a table of kinds and argument ranges; what does not fit yields a
 * message and no rule. At run time the rules draw in list order from one shared engine, and hits
 * go into the caller's plan. Repeating a run's faults therefore takes the same seed, rule order
 * and sequence of calls.
 */
#include "random_faults.h"

#include <sstream>
#include <string_view>
#include <utility>

namespace {

struct KindSpec {
  std::string_view name;
  FaultKind kind;
  bool takesArgument;
  long min;
  long max;
};

// The minimum is 1 where a 0 would read as "no such fault" in the plan, as the tests in addTo()
// do.
constexpr KindSpec kKinds[] = {
    {"silent", FaultKind::kSilent, false, 0, 0},
    {"late", FaultKind::kLate, true, 0, 600000},
    {"exception", FaultKind::kException, true, 1, 255},
    {"bad-crc", FaultKind::kBadCrc, false, 0, 0},
    {"garbage", FaultKind::kGarbage, false, 0, 0},
    {"noise-burst", FaultKind::kNoiseBurst, true, 1, 10000},
    {"split", FaultKind::kSplit, true, 1, 600000},
};

std::vector<std::string> fields(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ':')) parts.push_back(item);
  // getline yields no empty field after a final colon; without this, "silent:5:" would count as
  // two fields and pass.
  if (!text.empty() && text.back() == ':') parts.push_back({});
  return parts;
}

}  // namespace

std::optional<RandomFaultRule> RandomFaultRule::parse(const std::string& text, std::string* error) {
  const std::vector<std::string> parts = fields(text);
  const KindSpec* spec = nullptr;
  for (const KindSpec& candidate : kKinds) {
    if (!parts.empty() && candidate.name == parts[0]) spec = &candidate;
  }
  const std::size_t wanted = spec != nullptr && spec->takesArgument ? 3 : 2;
  const auto permille = parts.size() > 1 ? parse_number(parts[1], 0, 1000) : std::nullopt;
  std::optional<long> argument = 0;
  // A missing argument stays 0 here and is caught by the field count below: "late:5" has two
  // fields, not three. A count of 3 is wanted only once a spec was found, so the pointer is valid.
  if (wanted == 3 && parts.size() == 3) argument = parse_number(parts[2], spec->min, spec->max);
  if (spec == nullptr || parts.size() != wanted || !permille || !argument) {
    *error =
        "wants silent:P, late:P:MS, exception:P:CODE, bad-crc:P, garbage:P, noise-burst:P:MS or "
        "split:P:MS with P a per-mille from 0 to 1000, got '" +
        text + "'";
    return std::nullopt;
  }
  return RandomFaultRule{spec->kind, static_cast<int>(*permille), static_cast<int>(*argument)};
}

RandomFaults::RandomFaults(std::vector<RandomFaultRule> rules, std::uint32_t seed)
    : rules_(std::move(rules)), engine_(seed) {}

void RandomFaults::addTo(FaultPlan& plan) {
  // A draw lies in 0 to 999, so permille 250 hits on 0 to 249, 0 never hits and 1000 always does.
  // The engine steps once per rule even if the plan already holds that fault, which keeps later
  // draws in place.
  for (const RandomFaultRule& rule : rules_) {
    // Modulo: the bias over 2^32 draws is far below one in a million.
    if (static_cast<int>(engine_() % 1000) >= rule.permille) continue;
    switch (rule.kind) {
      case FaultKind::kSilent:
        plan.silent = true;
        break;
      case FaultKind::kLate:
        // The first hit wins: if late rules of 100 and 200 ms both hit, the delay is 100.
        if (plan.lateMs == 0) plan.lateMs = rule.argument;
        break;
      case FaultKind::kException:
        if (plan.exceptionCode == 0) plan.exceptionCode = rule.argument;
        break;
      case FaultKind::kBadCrc:
        plan.badCrc = true;
        break;
      case FaultKind::kGarbage:
        plan.garbage = true;
        break;
      case FaultKind::kNoiseBurst:
        if (plan.noiseBurstMs == 0) plan.noiseBurstMs = rule.argument;
        break;
      case FaultKind::kSplit:
        if (plan.splitMs == 0) plan.splitMs = rule.argument;
        break;
      default:
        break;
    }
  }
}

/*
 * Turns the text of a fault's scope into address ranges and decides, request by request, which
 * faults apply. AddressScope::parse splits the text and leaves the range checks to parse_number;
 * touches then tests a request against the stored ranges. FaultInjector walks its rules in order
 * and merges the matching ones into one FaultPlan. The hang-up counts are the one thing it carries
 * from one request to the next.
 */
#include "fault_rules.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <utility>

std::optional<long> parse_number(const std::string& text, long min, long max) {
  if (text.empty() || text.front() == '-' || text.front() == '+' || text.front() == ' ') {
    return std::nullopt;
  }
  // A bare "0x" is too short to count as hexadecimal; it is read as decimal, stops at the 'x' and
  // is refused.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.c_str() + (hex ? 2 : 0);
  char* end = nullptr;
  // strtol reports overflow through errno alone and does not clear it on success, so it must be
  // zeroed first.
  errno = 0;
  const long value = std::strtol(begin, &end, hex ? 16 : 10);
  if (errno != 0 || end == begin || *end != '\0' || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

std::optional<AddressScope> AddressScope::parse(const std::string& text, std::string* error) {
  AddressScope scope;
  const auto colon = text.find(':');
  if (colon != std::string::npos) {
    const auto slave = parse_number(text.substr(0, colon), 1, 247);
    if (!slave) {
      *error = "bad slave address in '" + text + "'";
      return std::nullopt;
    }
    scope.slave_ = static_cast<int>(*slave);
  }
  const std::string registers = colon == std::string::npos ? text : text.substr(colon + 1);
  std::stringstream items(registers);
  std::string item;
  while (std::getline(items, item, ',')) {
    const auto dash = item.find('-');
    const auto first = parse_number(item.substr(0, dash), 0, 65535);
    const auto last =
        dash == std::string::npos ? first : parse_number(item.substr(dash + 1), 0, 65535);
    if (!first || !last || *last < *first) {
      *error = "bad register address list '" + text + "'";
      return std::nullopt;
    }
    scope.ranges_.push_back({static_cast<int>(*first), static_cast<int>(*last)});
  }
  // getline yields no last item after a trailing comma, so "5," would pass as "5" without the
  // check on the last character. Empty ranges must not get through either, since touches takes
  // them to mean every request.
  if (scope.ranges_.empty() || registers.empty() || registers.back() == ',') {
    *error = "bad register address list '" + text + "'";
    return std::nullopt;
  }
  return scope;
}

bool AddressScope::touches(int slave, int first, int count) const {
  // Comes before the slave and count checks, so that an unlimited rule also matches requests
  // without registers.
  if (ranges_.empty()) return true;
  if (slave_ && *slave_ != slave) return false;
  if (count <= 0) return false;
  const int last = first + count - 1;
  for (const Range& range : ranges_) {
    // Two inclusive ranges overlap when each starts no later than the other ends: a request for 4
    // registers from 10 covers 10-13 and touches 13-20.
    if (range.first <= last && first <= range.last) return true;
  }
  return false;
}

// The counts are sized from the member rules_, as the parameter has been moved from by then; this
// relies on rules_ being declared first.
FaultInjector::FaultInjector(std::vector<FaultRule> rules)
    : rules_(std::move(rules)), matchedRequests_(rules_.size(), 0) {}

FaultPlan FaultInjector::planFor(int slave, int first, int count) {
  FaultPlan plan;
  bool seen[kFaultKinds] = {};
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    const FaultRule& rule = rules_[i];
    if (!rule.scope.touches(slave, first, count)) continue;
    bool& kindSeen = seen[static_cast<int>(rule.kind)];
    // A later rule of a kind already seen is passed over entirely, so its hang-up count does not
    // rise either.
    if (kindSeen) continue;
    kindSeen = true;
    switch (rule.kind) {
      case FaultKind::kSilent:
        plan.silent = true;
        break;
      case FaultKind::kLate:
        plan.lateMs = rule.argument;
        break;
      case FaultKind::kException:
        plan.exceptionCode = rule.argument;
        break;
      case FaultKind::kBadCrc:
        plan.badCrc = true;
        break;
      case FaultKind::kWrongSlave:
        plan.wrongSlave = rule.argument;
        break;
      case FaultKind::kGarbage:
        plan.garbage = true;
        break;
      case FaultKind::kHangup:
        // With an argument of 2, the first two matching requests are let through and the third
        // hangs up.
        plan.hangup = ++matchedRequests_[i] > rule.argument;
        break;
      case FaultKind::kIgnoreWrites:
        plan.ignoreWrites = true;
        break;
      case FaultKind::kNoiseBurst:
        plan.noiseBurstMs = rule.argument;
        break;
      case FaultKind::kSplit:
        plan.splitMs = rule.argument;
        break;
    }
  }
  return plan;
}

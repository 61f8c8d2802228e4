/*
 * Carries a request from its log line to a finished reply. respond() logs it, finds the bank of
 * the addressed slave, merges the planned and the random faults into one plan and has answer()
 * apply it. Faults that replace the answer are settled there; those that spoil its sending are
 * only copied into the reply for the line to carry out. Banks, fault state and logs persist
 * between requests, so the order of requests matters.
 */
#include "responder.h"

namespace {

// "values=1,2", "echo", "exception=4" for a frame of slave address and PDU.
std::string content_summary(const std::vector<std::uint8_t>& frame) {
  const int function = frame.at(1);
  if (function & 0x80) return "exception=" + std::to_string(frame.at(2));
  if (function != 3) return "echo";
  std::string text = "values=";
  // Starts after slave, function and byte count: 01 03 04 43 48 00 00 gives "values=17224,0".
  for (std::size_t i = 3; i + 1 < frame.size(); i += 2) {
    if (i > 3) text += ',';
    text += std::to_string((frame[i] << 8) | frame[i + 1]);
  }
  return text;
}

// The answer log's account of an answer sent: its faults, then its content
// (which noise replaces).
std::string sent_summary(const FaultPlan& plan, const std::string& content) {
  std::string text;
  if (plan.lateMs != 0) text += "late=" + std::to_string(plan.lateMs) + " ";
  // Garbage and then noise end the account early, in the order in which the server's send() picks
  // them; the faults below do not apply to an answer that is replaced.
  if (plan.garbage) return text + "garbage";
  if (plan.noiseBurstMs != 0) return text + "noise-burst=" + std::to_string(plan.noiseBurstMs);
  if (plan.wrongSlave) text += "wrong-slave=" + std::to_string(*plan.wrongSlave) + " ";
  if (plan.badCrc) text += "bad-crc ";
  if (plan.splitMs != 0) text += "split=" + std::to_string(plan.splitMs) + " ";
  return text + content;
}

// The first slave listed is the meter with the default serial number; each
// further one has the default plus its address, so that all differ.
BankSettings bank_settings(const Options& options, int slave) {
  // With slaves 1 and 5 listed, slave 1 gets serial number 1234 and slave 5 gets 1239. The list
  // must not be empty.
  const bool first = slave == options.slaves.front();
  BankSettings settings{options.writeEnableCode,
                        options.flowSetPoint,
                        options.volumePerSecond,
                        options.pinned,
                        static_cast<std::uint16_t>(kDefaultSerialNumber + (first ? 0 : slave)),
                        options.distinctValues};
  if (const auto own = options.slavePins.find(slave); own != options.slavePins.end()) {
    // Applied after the common pins, so a slave's own value wins for the same register.
    for (const auto& [address, value] : own->second) settings.pinned[address] = value;
  }
  return settings;
}

}  // namespace

Responder::Responder(const Options& options)
    : options_(options),
      faults_(options.faults),
      randomFaults_(options.randomFaults, options.seed.value_or(0)),
      started_(std::chrono::steady_clock::now()) {
  for (const int slave : options.slaves) banks_.emplace(slave, bank_settings(options, slave));
}

bool Responder::open(std::string* error) {
  return requestLog_.open(options_.requestLogPath, error) &&
         answerLog_.open(options_.answerLogPath, error);
}

Reply Responder::respond(const Request& request) {
  const std::string requestLine = request.logLine();
  requestLog_.append(requestLine);
  const auto bank = banks_.find(request.slave);
  // Leaves before any fault is planned, so requests for slaves not served use up no random draws.
  if (bank == banks_.end()) return {};  // a broadcast or another slave's request
  FaultPlan plan = faults_.planFor(request.slave, request.address, request.registerCount());
  // Comes second because it keeps a delay or exception code that the fixed rules have set.
  randomFaults_.addTo(plan);
  const Reply reply = answer(request, bank->second, plan);
  // Written before the answer goes out: whoever has the answer finds its line.
  answerLog_.append(requestLine + " -> " + reply.summary);
  return reply;
}

Reply Responder::answer(const Request& request, RegisterBank& bank, const FaultPlan& plan) {
  Reply reply;
  // The order ranks the faults: a hang-up beats silence, and silence beats an exception or any
  // spoiling of the answer.
  if (plan.hangup) {
    reply.action = Reply::Action::kHangUp;
    reply.summary = "hangup";
    return reply;
  }
  if (plan.silent) {
    bank.passOver();
    reply.action = Reply::Action::kSilent;
    reply.summary = "silent";
    return reply;
  }
  reply.action = Reply::Action::kSend;
  // Only the address in the answer is swapped; the bank that acts is still the one the request
  // named.
  reply.frame = {static_cast<std::uint8_t>(plan.wrongSlave.value_or(request.slave))};
  std::string kept;
  if (plan.exceptionCode != 0) {
    // A forced exception bypasses the bank, so a write is not stored, but it still ends a write
    // enable.
    bank.passOver();
    reply.frame.push_back(static_cast<std::uint8_t>(request.function | 0x80));
    reply.frame.push_back(static_cast<std::uint8_t>(plan.exceptionCode));
  } else {
    const BankAnswer answer = bank.handle(request, secondsSinceStart(), plan.ignoreWrites);
    reply.frame.insert(reply.frame.end(), answer.pdu.begin(), answer.pdu.end());
    if (answer.kept) kept = " kept=" + std::to_string(*answer.kept);
  }
  // Built from the frame before any spoiling, so a bad-crc answer is still logged with its values.
  reply.summary = sent_summary(plan, content_summary(reply.frame) + kept);
  reply.lateMs = plan.lateMs;
  reply.badCrc = plan.badCrc;
  reply.garbage = plan.garbage;
  reply.noiseBurstMs = plan.noiseBurstMs;
  reply.splitMs = plan.splitMs;
  return reply;
}

double Responder::secondsSinceStart() const {
  // The steady clock keeps the model's time from jumping when the system time is set.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

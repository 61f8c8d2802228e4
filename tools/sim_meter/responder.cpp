#include "responder.h"

namespace {

BankSettings bankSettings(const Options& options) {
  return {options.writeEnableCode, options.flowSetPoint, options.pinned};
}

}  // namespace

Responder::Responder(const Options& options)
    : options_(options),
      slave_(options.slave),
      bank_(bankSettings(options)),
      faults_(options.faults),
      started_(std::chrono::steady_clock::now()) {}

bool Responder::open(std::string* error) {
  return requestLog_.open(options_.requestLogPath, error);
}

Reply Responder::respond(const Request& request) {
  requestLog_.append(request.logLine());
  if (!serves(request.slave)) return {};
  return answer(request, faults_.planFor(request.address, request.registerCount()));
}

Reply Responder::answer(const Request& request, const FaultPlan& plan) {
  Reply reply;
  if (plan.hangup) {
    reply.action = Reply::Action::kHangUp;
    return reply;
  }
  if (plan.silent) {
    bank_.passOver();
    reply.action = Reply::Action::kSilent;
    return reply;
  }
  reply.action = Reply::Action::kSend;
  reply.frame = {static_cast<std::uint8_t>(plan.wrongSlave.value_or(request.slave))};
  if (plan.exceptionCode != 0) {
    bank_.passOver();
    reply.frame.push_back(static_cast<std::uint8_t>(request.function | 0x80));
    reply.frame.push_back(static_cast<std::uint8_t>(plan.exceptionCode));
  } else {
    const auto pdu = bank_.handle(request, secondsSinceStart());
    reply.frame.insert(reply.frame.end(), pdu.begin(), pdu.end());
  }
  reply.lateMs = plan.lateMs;
  reply.badCrc = plan.badCrc;
  reply.garbage = plan.garbage;
  return reply;
}

double Responder::secondsSinceStart() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

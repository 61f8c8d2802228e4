#pragma once
// What a run of samples counts (the command line's poll, a report's
// measurement run): samples, failed samples by the kind of their first
// failed value, the round trips of the requests that were answered, and the
// outages (the line lost and opened again), for the summary printed at its
// end.

#include <chrono>
#include <string>
#include <vector>

#include "device/measurement_rows.h"
#include "result.h"

class PollStatistics {
 public:
  void addGood();
  void addFailed(FailureKind kind);
  // A sample of flow, velocity and volume: good, or failed by the kind of
  // its first failed value.
  void addSample(const Sample& values);
  // One request that got an answer (a value or a Modbus exception); a
  // request that timed out or came back garbled has no round trip.
  void addRoundTrip(std::chrono::nanoseconds roundTrip);
  // The line was lost (and polling goes on to open it again).
  void addOutage() { ++outages_; }

  long samples() const { return samples_; }
  long failures() const { return timeouts_ + crcErrors_ + exceptions_ + others_; }

  // "12 samples, 1 failed (timeout 1, CRC 0, exception 0, other 0); round
  // trip min 8.4 ms, median 8.6 ms, max 9.0 ms", with "; 1 outage" before
  // the round trips when the line was lost.
  std::string summary() const;

 private:
  long samples_ = 0;
  long timeouts_ = 0;
  long crcErrors_ = 0;
  long exceptions_ = 0;
  long others_ = 0;
  long outages_ = 0;
  std::vector<double> roundTripsMs_;
};

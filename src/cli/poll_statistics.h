#pragma once
// What a poll run counts: samples, failed samples by kind, and the round
// trips of the good ones, for the summary printed at its end.

#include <chrono>
#include <string>
#include <vector>

#include "result.h"

class PollStatistics {
 public:
  void addGood(std::chrono::nanoseconds roundTrip);
  void addFailed(FailureKind kind);

  long samples() const { return samples_; }
  long failures() const { return timeouts_ + crcErrors_ + exceptions_ + others_; }

  // "12 samples, 1 failed (timeout 1, CRC 0, exception 0, other 0); round
  // trip min 35.4 ms, median 35.6 ms, max 36.0 ms".
  std::string summary() const;

 private:
  long samples_ = 0;
  long timeouts_ = 0;
  long crcErrors_ = 0;
  long exceptions_ = 0;
  long others_ = 0;
  std::vector<double> roundTripsMs_;
};

/*
 * Counts the samples of a run and puts the totals into one line of text. Each sample goes in as
 * good or under one failure group and raises the sample count by one. Round trips and outages come
 * in through calls of their own that leave that count alone.
 */
#include "device/poll_statistics.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string milliseconds_text(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", ms);
  return text;
}

// The middle value; of an even count the mean of the two middle ones.
double median(std::vector<double> values) {
  // The vector is a copy, so sorting leaves the recorded order alone; it must not be empty, or the
  // index below falls outside it.
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

void PollStatistics::addGood() { ++samples_; }

void PollStatistics::addSample(const Sample& values) {
  // The first failure ends the walk, so a sample with three failed values still counts once.
  for (const SampleValue& value : values)
    if (value.failure) {
      addFailed(value.failure->kind);
      return;
    }
  addGood();
}

void PollStatistics::addRoundTrip(std::chrono::nanoseconds roundTrip) {
  roundTripsMs_.push_back(std::chrono::duration<double, std::milli>(roundTrip).count());
}

void PollStatistics::addFailed(FailureKind kind) {
  ++samples_;
  switch (kind) {
    case FailureKind::Timeout:
      ++timeouts_;
      break;
    case FailureKind::Crc:
    case FailureKind::Garbled:  // a garbled answer, as one that failed its CRC
      ++crcErrors_;
      break;
    case FailureKind::Exception:
      ++exceptions_;
      break;
    // The remaining kinds are counted here, which keeps failures() equal to the number of failed
    // samples.
    default:
      ++others_;
  }
}

std::string PollStatistics::summary() const {
  std::string text = std::to_string(samples_) + (samples_ == 1 ? " sample, " : " samples, ") +
                     std::to_string(failures()) + " failed (timeout " + std::to_string(timeouts_) +
                     ", CRC " + std::to_string(crcErrors_) + ", exception " +
                     std::to_string(exceptions_) + ", other " + std::to_string(others_) + ")";
  if (outages_ > 0)
    text += "; " + std::to_string(outages_) + (outages_ == 1 ? " outage" : " outages");
  // Returns before the extremes and the median, which need at least one value.
  if (roundTripsMs_.empty()) return text + "; no round trip";
  const auto [low, high] = std::minmax_element(roundTripsMs_.begin(), roundTripsMs_.end());
  return text + "; round trip min " + milliseconds_text(*low) + ", median " +
         milliseconds_text(median(roundTripsMs_)) + ", max " + milliseconds_text(*high);
}

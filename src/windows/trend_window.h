#pragma once
// The live trend: flow rate and velocity against time, the last minutes in
// view. The window only shows samples and keeps its timer; the program's
// handlers take the samples. Its timer posts a sample event into the
// program's queue, so each read runs between the operator's presses, never
// during a handler or a modal dialog, and never more than one waits.

#include <QDateTime>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/event_queue.h"
#include "device/meter.h"

class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QTimer;
class QValueAxis;

// One sample: the measurements, or why the reads failed (a gap).
struct TrendSample {
  QDateTime time;  // when the first request went out (UTC)
  std::optional<Measurements> values;
  QString failure;
};

// Minimum, mean and maximum of the values in view; none without any.
struct TrendFigures {
  double min = 0;
  double mean = 0;
  double max = 0;
};

// The interval the operator may choose, in seconds.
inline constexpr double kTrendShortestInterval = 0.5;
inline constexpr double kTrendLongestInterval = 60;
// How much of the past is in view.
inline constexpr int kTrendMinutesInView = 5;

class TrendWindow : public QWidget {
 public:
  explicit TrendWindow(EventQueue& queue);

  // Starts the timer at `seconds` a sample (and posts the first sample now);
  // stop() stops it. Samples taken so far stay.
  void start(double seconds);
  void stop();
  bool running() const;
  // The interval the window's box shows, in seconds.
  double chosenInterval() const;

  void addSample(TrendSample sample);
  const std::vector<TrendSample>& samples() const { return samples_; }
  int gaps() const;
  // Of the samples within the last minutes in view.
  std::optional<TrendFigures> flowFigures() const;
  std::optional<TrendFigures> velocityFigures() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void redraw();
  std::vector<const TrendSample*> inView() const;

  EventQueue& queue_;
  QTimer* timer_ = nullptr;
  QChart* chart_ = nullptr;
  QDateTimeAxis* timeAxis_ = nullptr;
  QValueAxis* flowAxis_ = nullptr;
  QValueAxis* velocityAxis_ = nullptr;
  QLabel* figures_ = nullptr;
  std::vector<TrendSample> samples_;
};

// The samples as CSV in the command line's poll form: a header, then one row
// a sample with its UTC time, flow, velocity, volume and, for a failed
// sample, the failure in each of the three error columns.
QString trend_csv(const std::vector<TrendSample>& samples);

#pragma once
// The live trend: flow rate and velocity against time, the last minutes in
// view. The window only shows the samples it is given and keeps its timer;
// the program's handlers take the samples and write the export. Its timer
// posts a sample event into the program's queue, so each read runs between
// the operator's presses, never during a handler or a modal dialog, and
// never more than one waits.
//
// Each value of a sample stands on its own, as in the command line's poll: a
// failed volume leaves the sample's flow and velocity in the chart, and each
// quantity counts its own failures.

#include <QDateTime>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <vector>

#include "app/event_queue.h"
#include "device/measurement_rows.h"

class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QTimer;
class QValueAxis;

// One sample: flow, velocity and volume (in the order of
// kMeasurementColumns), each its number or why its read failed.
struct TrendSample {
  // When the sample's first request went out, after any wait for a quiet
  // line (UTC); when nothing went out, when the sample began.
  QDateTime time;
  Sample values;
};

// The positions of the quantities in a sample, as in kMeasurementColumns.
inline constexpr std::size_t kTrendFlow = 0;
inline constexpr std::size_t kTrendVelocity = 1;
inline constexpr std::size_t kTrendVolume = 2;

// Minimum, mean and maximum of the values in view; none without any.
struct TrendFigures {
  double min = 0;
  double mean = 0;
  double max = 0;
};

// How the export is written: the CSV style of the command line's poll, and
// the local time with its offset instead of UTC.
struct TrendExportStyle {
  CsvStyle csv;
  bool localTime = false;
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

  // The export style the window's boxes show, and the boxes set to one.
  TrendExportStyle exportStyle() const;
  void setExportStyle(const TrendExportStyle& style);

  void addSample(TrendSample sample);
  const std::vector<TrendSample>& samples() const { return samples_; }
  // The samples whose value at `quantity` failed.
  int gaps(std::size_t quantity) const;
  // Of the samples within the last minutes in view.
  std::optional<TrendFigures> figures(std::size_t quantity) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void redraw();
  void drawQuantity(const std::vector<const TrendSample*>& shown, std::size_t quantity,
                    const QString& name, const QColor& colour, QValueAxis* axis);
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

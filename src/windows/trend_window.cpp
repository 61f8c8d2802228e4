#include "windows/trend_window.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QDateTimeAxis>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/program_constants.h"
#include "device/encodings.h"
#include "device/measurement_rows.h"
#include "device/time_stamp.h"

namespace key = element_key;

namespace {

QString decimals(double value, int places) {
  const std::string text = fixed_point(value, places);
  return QString::fromStdString(text);
}

template <typename Value>
std::optional<TrendFigures> figures_of(const std::vector<const TrendSample*>& samples,
                                       Value value) {
  std::optional<TrendFigures> figures;
  double sum = 0;
  int count = 0;
  for (const TrendSample* sample : samples) {
    if (!sample->values) continue;
    const double v = value(*sample->values);
    if (!figures) figures = TrendFigures{v, v, v};
    figures->min = std::min(figures->min, v);
    figures->max = std::max(figures->max, v);
    sum += v;
    ++count;
  }
  if (figures) figures->mean = sum / count;
  return figures;
}

QString figures_text(const char* nameKey, const std::optional<TrendFigures>& figures, int places) {
  if (!figures) return l_text(nameKey) + ": " + l_text("trend no values");
  return l_text(nameKey) + ": " +
         l_text("trend figures")
             .arg(decimals(figures->min, places), decimals(figures->mean, places),
                  decimals(figures->max, places));
}

}  // namespace

TrendWindow::TrendWindow(EventQueue& queue) : queue_(queue) {
  setObjectName(window_name::kTrend);
  setWindowTitle(l_text("trend title"));
  setWindowIcon(program_icon());
  setAttribute(Qt::WA_DeleteOnClose);

  chart_ = new QChart;
  chart_->legend()->setVisible(true);
  timeAxis_ = new QDateTimeAxis;
  timeAxis_->setFormat("HH:mm:ss");
  flowAxis_ = new QValueAxis;
  flowAxis_->setTitleText(l_text("trend flow"));
  velocityAxis_ = new QValueAxis;
  velocityAxis_->setTitleText(l_text("trend velocity"));
  chart_->addAxis(timeAxis_, Qt::AlignBottom);
  chart_->addAxis(flowAxis_, Qt::AlignLeft);
  chart_->addAxis(velocityAxis_, Qt::AlignRight);
  auto* view = new QChartView(chart_);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(640, 360);

  auto* column = new QVBoxLayout(this);
  column->addWidget(view, 1);
  figures_ = new QLabel;
  figures_->setObjectName(key::kTrendFigures);
  figures_->setTextFormat(Qt::PlainText);
  column->addWidget(figures_);

  auto* controls = new QHBoxLayout;
  auto* intervalLabel = new QLabel(l_text("trend interval"));
  auto* interval = new QDoubleSpinBox;
  interval->setObjectName(key::kTrendIntervalBox);
  interval->setRange(kTrendShortestInterval, kTrendLongestInterval);
  interval->setSingleStep(0.5);
  interval->setDecimals(1);
  interval->setValue(1);
  controls->addWidget(intervalLabel);
  controls->addWidget(interval);
  const std::array<std::pair<const char*, const char*>, 3> buttons = {{
      {key::kTrendStartButton, "trend start"},
      {key::kTrendStopButton, "trend stop"},
      {key::kTrendExportButton, "trend export"},
  }};
  for (const auto& [name, textKey] : buttons) {
    auto* button = new QPushButton(l_text(textKey));
    button->setObjectName(name);
    button->setAutoDefault(false);
    const QString event = name;
    connect(button, &QPushButton::clicked, this, [this, event] { queue_.post(this, event); });
    controls->addWidget(button);
  }
  controls->addStretch(1);
  column->addLayout(controls);

  timer_ = new QTimer(this);
  // At most one sample waits in the queue: a modal dialog or a slow meter
  // holds the loop back, and the samples missed meanwhile are not made up.
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!queue_.holds([](const Event& e) { return e.name == key::kTrendSample; }))
      queue_.post(this, key::kTrendSample);
  });
  redraw();
}

void TrendWindow::start(double seconds) {
  seconds = std::clamp(seconds, kTrendShortestInterval, kTrendLongestInterval);
  timer_->start(static_cast<int>(std::lround(seconds * 1000)));
  if (!queue_.holds([](const Event& e) { return e.name == key::kTrendSample; }))
    queue_.post(this, key::kTrendSample);
}

void TrendWindow::stop() { timer_->stop(); }

bool TrendWindow::running() const { return timer_->isActive(); }

double TrendWindow::chosenInterval() const {
  auto* box = findChild<QDoubleSpinBox*>(key::kTrendIntervalBox);
  return box ? box->value() : 1.0;
}

void TrendWindow::addSample(TrendSample sample) {
  samples_.push_back(std::move(sample));
  redraw();
}

int TrendWindow::gaps() const {
  return static_cast<int>(std::count_if(samples_.begin(), samples_.end(),
                                        [](const TrendSample& s) { return !s.values; }));
}

std::vector<const TrendSample*> TrendWindow::inView() const {
  std::vector<const TrendSample*> shown;
  if (samples_.empty()) return shown;
  const QDateTime from = samples_.back().time.addSecs(-60 * kTrendMinutesInView);
  for (const TrendSample& sample : samples_)
    if (sample.time >= from) shown.push_back(&sample);
  return shown;
}

std::optional<TrendFigures> TrendWindow::flowFigures() const {
  return figures_of(inView(), [](const Measurements& m) { return double(m.flow); });
}

std::optional<TrendFigures> TrendWindow::velocityFigures() const {
  return figures_of(inView(), [](const Measurements& m) { return double(m.velocity); });
}

// Each run of good samples is a line of its own, so a failed sample is a gap.
void TrendWindow::redraw() {
  chart_->removeAllSeries();
  const auto shown = inView();
  const QColor flowColour(0x1f, 0x77, 0xb4);
  const QColor velocityColour(0xd6, 0x27, 0x28);
  QLineSeries* flow = nullptr;
  QLineSeries* velocity = nullptr;
  bool first = true;
  auto new_series = [this, &first](const QString& name, const QColor& colour, QValueAxis* axis) {
    auto* series = new QLineSeries;
    series->setName(name);
    series->setColor(colour);
    chart_->addSeries(series);
    series->attachAxis(timeAxis_);
    series->attachAxis(axis);
    // The legend names each quantity once.
    if (!first) chart_->legend()->markers(series).value(0)->setVisible(false);
    return series;
  };
  for (const TrendSample* sample : shown) {
    if (!sample->values) {
      flow = velocity = nullptr;
      continue;
    }
    if (!flow) {
      flow = new_series(l_text("trend flow"), flowColour, flowAxis_);
      velocity = new_series(l_text("trend velocity"), velocityColour, velocityAxis_);
      first = false;
    }
    const double at = static_cast<double>(sample->time.toMSecsSinceEpoch());
    flow->append(at, sample->values->flow);
    velocity->append(at, sample->values->velocity);
  }
  const QDateTime last = shown.empty() ? QDateTime::currentDateTimeUtc() : shown.back()->time;
  timeAxis_->setRange(last.addSecs(-60 * kTrendMinutesInView).toLocalTime(), last.toLocalTime());
  auto fit = [](QValueAxis* axis, const std::optional<TrendFigures>& figures) {
    if (!figures) return axis->setRange(0, 1);
    const double margin = std::max((figures->max - figures->min) * 0.1, 0.001);
    axis->setRange(figures->min - margin, figures->max + margin);
  };
  const auto flowShown = flowFigures();
  const auto velocityShown = velocityFigures();
  fit(flowAxis_, flowShown);
  fit(velocityAxis_, velocityShown);
  figures_->setText(
      figures_text("trend flow", flowShown, measurement_column(Measurement::Flow).windowDecimals) +
      "    " +
      figures_text("trend velocity", velocityShown,
                   measurement_column(Measurement::Velocity).windowDecimals) +
      "    " + l_text("trend gaps").arg(gaps()));
}

void TrendWindow::closeEvent(QCloseEvent* event) {
  defer_close_to_loop(this, event, queue_);
  // Closed by the loop: no sample is posted while the window waits to be
  // deleted.
  if (event->isAccepted()) timer_->stop();
}

QString trend_csv(const std::vector<TrendSample>& samples) {
  const CsvStyle style;
  std::string csv = measurement_csv_header(style) + "\n";
  for (const TrendSample& sample : samples) {
    const std::string time = utc_milliseconds(std::chrono::system_clock::time_point(
        std::chrono::milliseconds(sample.time.toMSecsSinceEpoch())));
    // A sample is read whole: it has all three values, or none with one
    // failure.
    Sample row;
    if (sample.values) {
      row[0].value = sample.values->flow;
      row[1].value = sample.values->velocity;
      row[2].value = sample.values->volume;
    } else {
      for (SampleValue& value : row) {
        value.failure = Failure{sample.failure.toStdString()};
        value.cause = value.failure->text;
      }
    }
    csv += measurement_csv_row(time, row, style) + "\n";
  }
  return QString::fromStdString(csv);
}

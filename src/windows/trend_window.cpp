/*
 * Plots flow and velocity against time and keeps the samples behind the picture. A timer and the
 * buttons only post events to the shared queue; the handler of a sample event is expected to
 * deliver its reading through addSample(), which stores it and redraws everything. Each redraw
 * takes the recent samples from inView(), rebuilds the lines, refits the axes and rewrites the
 * text below the chart. Failed readings are stored too, since they appear as gaps and are counted.
 * The CSV style boxes are read and set as one through exportStyle() and setExportStyle().
 */
#include "windows/trend_window.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/program_constants.h"
#include "device/encodings.h"

namespace key = element_key;

namespace {

QString decimals(double value, int places) {
  const std::string text = fixed_point(value, places);
  return QString::fromStdString(text);
}

// Failed values are left out rather than counted as zero: 2, a failure and 4 give a minimum of 2,
// a mean of 3 and a maximum of 4. With no good value the result is empty.
std::optional<TrendFigures> figures_of(const std::vector<const TrendSample*>& samples,
                                       std::size_t quantity) {
  std::optional<TrendFigures> figures;
  double sum = 0;
  int count = 0;
  for (const TrendSample* sample : samples) {
    const std::optional<double>& value = sample->values[quantity].value;
    if (!value) continue;
    const double v = *value;
    // Starting from the first good value, not from zero, keeps a minimum above zero or a maximum
    // below it correct.
    if (!figures) figures = TrendFigures{v, v, v};
    figures->min = std::min(figures->min, v);
    figures->max = std::max(figures->max, v);
    sum += v;
    ++count;
  }
  // No division by zero: figures is set only where count has gone up as well.
  if (figures) figures->mean = sum / count;
  return figures;
}

// The name of each quantity in the window, in the order of a sample.
const std::array<const char*, 3> kTrendNameKeys = {"trend flow", "trend velocity", "Volume"};

QString figures_text(const char* nameKey, const std::optional<TrendFigures>& figures, int places,
                     int gaps) {
  const QString failed = " (" + l_text("trend gaps").arg(gaps) + ")";
  if (!figures) return l_text(nameKey) + ": " + l_text("trend no values") + failed;
  // The text's placeholders take minimum, mean and maximum in that order. Giving all three in one
  // arg() call keeps an inserted value from being searched for placeholders.
  return l_text(nameKey) + ": " +
         l_text("trend figures")
             .arg(decimals(figures->min, places), decimals(figures->mean, places),
                  decimals(figures->max, places)) +
         failed;
}

// A tab would be invisible in the list, so it is shown as a word.
QString separator_text(char separator) {
  return separator == '\t' ? l_text("trend tab") : QString(QChar(separator));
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
  // The axes are added once and stay with the chart; only the series are replaced at each redraw.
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
  // The figures' text grows with failures; wrapped, it never widens the
  // window past the screen.
  figures_->setWordWrap(true);
  // Ignored makes the layout disregard the label's own preferred width, so long text wraps within
  // the width the window has.
  figures_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(figures_);

  auto* controls = new QHBoxLayout;
  auto* intervalLabel = new QLabel(l_text("trend interval"));
  auto* interval = new QDoubleSpinBox;
  interval->setObjectName(key::kTrendIntervalBox);
  // Set before the value, which is held within whatever range applies at that moment.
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
    // The event carries the button's object name, copied into the handler.
    const QString event = name;
    connect(button, &QPushButton::clicked, this, [this, event] { queue_.post(this, event); });
    controls->addWidget(button);
  }
  controls->addStretch(1);
  column->addLayout(controls);

  // The export's CSV style, as the command line's poll offers it.
  auto* exportRow = new QHBoxLayout;
  auto* separator = new QComboBox;
  separator->setObjectName(key::kTrendSeparatorBox);
  // Each entry keeps its character as an integer beside the shown text, so the code compares and
  // reads the data and never the translated label.
  for (const char c : kCsvSeparators) separator->addItem(separator_text(c), QVariant(int(c)));
  auto* decimalComma = new QCheckBox(l_text("trend decimal comma"));
  decimalComma->setObjectName(key::kTrendDecimalCommaBox);
  auto* localTime = new QCheckBox(l_text("trend local time"));
  localTime->setObjectName(key::kTrendLocalTimeBox);
  // A decimal comma and a comma between the fields cannot go together: the
  // one chosen last wins, and the other gives way.
  connect(decimalComma, &QCheckBox::toggled, this, [separator](bool on) {
    if (on && separator->currentData().toInt() == ',')
      separator->setCurrentIndex(separator->findData(int(';')));
  });
  connect(separator, &QComboBox::currentIndexChanged, this, [separator, decimalComma] {
    if (separator->currentData().toInt() == ',') decimalComma->setChecked(false);
  });
  exportRow->addWidget(new QLabel(l_text("trend separator")));
  exportRow->addWidget(separator);
  exportRow->addWidget(decimalComma);
  exportRow->addWidget(localTime);
  exportRow->addStretch(1);
  column->addLayout(exportRow);

  timer_ = new QTimer(this);
  // At most one sample waits in the queue: a modal dialog or a slow meter
  // holds the loop back, and the samples missed meanwhile are not made up.
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!queue_.holds([](const Event& e) { return e.name == key::kTrendSample; }))
      queue_.post(this, key::kTrendSample);
  });
  // Needs the axes and the label made above. With no samples it gives an empty chart with value
  // axes from 0 to 1.
  redraw();
}

// Also serves to change the interval of a running trend, as starting an active QTimer restarts it.
// The queue is checked first so that a sample already waiting is not doubled.
void TrendWindow::start(double seconds) {
  seconds = std::clamp(seconds, kTrendShortestInterval, kTrendLongestInterval);
  // Seconds become whole milliseconds, 1.5 giving 1500; rounding keeps a floating-point error from
  // losing one.
  timer_->start(static_cast<int>(std::lround(seconds * 1000)));
  if (!queue_.holds([](const Event& e) { return e.name == key::kTrendSample; }))
    queue_.post(this, key::kTrendSample);
}

// Keeps the samples and the picture, and a sample event already in the queue stays there.
void TrendWindow::stop() { timer_->stop(); }

bool TrendWindow::running() const { return timer_->isActive(); }

double TrendWindow::chosenInterval() const {
  // The box is not a member but is looked up by its object name, so both places must use the same
  // key.
  auto* box = findChild<QDoubleSpinBox*>(key::kTrendIntervalBox);
  return box ? box->value() : 1.0;
}

// Every sample is kept, also those that have left the view: gaps() counts over all of them.
void TrendWindow::addSample(TrendSample sample) {
  samples_.push_back(std::move(sample));
  redraw();
}

TrendExportStyle TrendWindow::exportStyle() const {
  TrendExportStyle style;
  if (auto* box = findChild<QComboBox*>(key::kTrendSeparatorBox))
    style.csv.separator = static_cast<char>(box->currentData().toInt());
  if (auto* box = findChild<QCheckBox*>(key::kTrendDecimalCommaBox))
    style.csv.decimalComma = box->isChecked();
  if (auto* box = findChild<QCheckBox*>(key::kTrendLocalTimeBox))
    style.localTime = box->isChecked();
  return style;
}

void TrendWindow::setExportStyle(const TrendExportStyle& style) {
  // An unknown separator gives -1 from findData(), which would clear the choice, so the first
  // entry is taken instead.
  if (auto* box = findChild<QComboBox*>(key::kTrendSeparatorBox))
    box->setCurrentIndex(std::max(0, box->findData(int(style.csv.separator))));
  // Set after the separator, so the decimal comma wins if a style asks for both: the separator
  // becomes a comma, then the tick moves it on to a semicolon.
  if (auto* box = findChild<QCheckBox*>(key::kTrendDecimalCommaBox))
    box->setChecked(style.csv.decimalComma);
  if (auto* box = findChild<QCheckBox*>(key::kTrendLocalTimeBox)) box->setChecked(style.localTime);
}

// Counts over the whole history, while figures() covers only the minutes in view, so the two
// numbers on one line of text have different spans.
int TrendWindow::gaps(std::size_t quantity) const {
  return static_cast<int>(
      std::count_if(samples_.begin(), samples_.end(),
                    [quantity](const TrendSample& s) { return !s.values[quantity].value; }));
}

// The pointers lead into samples_ and must not be kept past the next addSample().
std::vector<const TrendSample*> TrendWindow::inView() const {
  std::vector<const TrendSample*> shown;
  if (samples_.empty()) return shown;
  // The view ends at the last sample, not at the present time, so the picture stands still when
  // sampling stops. If the view were 10 minutes, a last sample at 12:00:00 would keep those from
  // 11:50:00 on, that one included.
  const QDateTime from = samples_.back().time.addSecs(-60 * kTrendMinutesInView);
  for (const TrendSample& sample : samples_)
    if (sample.time >= from) shown.push_back(&sample);
  return shown;
}

std::optional<TrendFigures> TrendWindow::figures(std::size_t quantity) const {
  return figures_of(inView(), quantity);
}

// Each run of good values of the quantity is a line of its own, so a failed
// value is a gap; a good value alone between two gaps, which no line can
// draw, is a point. The legend names the quantity once.
void TrendWindow::drawQuantity(const std::vector<const TrendSample*>& shown, std::size_t quantity,
                               const QString& name, const QColor& colour, QValueAxis* axis) {
  bool named = false;
  const auto add = [&](QXYSeries* series) {
    series->setName(name);
    series->setColor(colour);
    // The series must belong to the chart before axes can be attached to it or its legend marker
    // found.
    chart_->addSeries(series);
    series->attachAxis(timeAxis_);
    series->attachAxis(axis);
    // Only the first series of a quantity keeps its marker; the later ones are hidden.
    if (named) chart_->legend()->markers(series).value(0)->setVisible(false);
    named = true;
  };
  // All lone points of the quantity share this one series, made when the first turns up.
  QScatterSeries* alone = nullptr;
  std::vector<QPointF> run;
  // Values 1, 2, failure, 3, failure give a line through 1 and 2 and a single point at 3. An empty
  // run, as between two failures in a row, draws nothing.
  const auto end_run = [&] {
    if (run.size() == 1) {
      if (!alone) {
        alone = new QScatterSeries;
        alone->setMarkerSize(7);
        alone->setBorderColor(colour);
        add(alone);
      }
      alone->append(run.front());
    } else if (run.size() > 1) {
      auto* line = new QLineSeries;
      add(line);
      for (const QPointF& point : run) line->append(point);
    }
    run.clear();
  };
  for (const TrendSample* sample : shown) {
    const std::optional<double>& value = sample->values[quantity].value;
    if (!value) {
      end_run();
      continue;
    }
    // A QDateTimeAxis places points by milliseconds since the epoch.
    run.emplace_back(static_cast<double>(sample->time.toMSecsSinceEpoch()), *value);
  }
  // The last run has no failure after it to end it; without this call the newest values would not
  // be drawn.
  end_run();
}

void TrendWindow::redraw() {
  // Removes and deletes the old series, so no pointer to a series may be kept between redraws.
  chart_->removeAllSeries();
  const auto shown = inView();
  drawQuantity(shown, kTrendFlow, l_text("trend flow"), QColor(0x1f, 0x77, 0xb4), flowAxis_);
  drawQuantity(shown, kTrendVelocity, l_text("trend velocity"), QColor(0xd6, 0x27, 0x28),
               velocityAxis_);
  const QDateTime last = shown.empty() ? QDateTime::currentDateTimeUtc() : shown.back()->time;
  timeAxis_->setRange(last.addSecs(-60 * kTrendMinutesInView).toLocalTime(), last.toLocalTime());
  auto fit = [](QValueAxis* axis, const std::optional<TrendFigures>& figures) {
    if (!figures) return axis->setRange(0, 1);
    // A tenth of the span is left free at both ends: 2 to 4 is shown as 1.8 to 4.2. The lower
    // limit of 0.001 keeps a constant value from giving an axis of zero height.
    const double margin = std::max((figures->max - figures->min) * 0.1, 0.001);
    axis->setRange(figures->min - margin, figures->max + margin);
  };
  const auto flowShown = figures(kTrendFlow);
  const auto velocityShown = figures(kTrendVelocity);
  fit(flowAxis_, flowShown);
  fit(velocityAxis_, velocityShown);
  // Volume is not plotted, so it is listed with its count of failures alone.
  QString text =
      figures_text("trend flow", flowShown, kMeasurementColumns[kTrendFlow].windowDecimals,
                   gaps(kTrendFlow)) +
      "    " +
      figures_text("trend velocity", velocityShown,
                   kMeasurementColumns[kTrendVelocity].windowDecimals, gaps(kTrendVelocity)) +
      "    " + l_text(kTrendNameKeys[kTrendVolume]) + ": " +
      l_text("trend gaps").arg(gaps(kTrendVolume));
  // The last sample's failures, each with its own cause.
  QStringList failed;
  if (!samples_.empty())
    for (std::size_t i = 0; i < kTrendNameKeys.size(); ++i)
      if (const SampleValue& value = samples_.back().values[i]; value.failure)
        failed << l_text(kTrendNameKeys[i]) + ": " + QString::fromStdString(value.cause);
  if (!failed.isEmpty()) text += "\n" + l_text("trend last failures").arg(failed.join("; "));
  figures_->setText(text);
}

void TrendWindow::closeEvent(QCloseEvent* event) {
  // May leave the event unaccepted; the timer then runs on and samples keep coming until the close
  // goes through.
  defer_close_to_loop(this, event, queue_);
  // Closed by the loop: no sample is posted while the window waits to be
  // deleted.
  if (event->isAccepted()) timer_->stop();
}

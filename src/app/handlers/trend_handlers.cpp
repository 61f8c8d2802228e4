/*
 * Opens the live trend window, samples the connected meter on the window's events and exports the
 * samples as CSV. The handlers for the window's own events find it through sending_trend, so
 * events from any other window are ignored. Starting and sampling need an open connection. The
 * export style is kept in the settings as text: stored_style reads it when the window opens and
 * on_trend_export writes it back, so style_text and style_of must stay each other's inverse.
 */
#include "app/handlers/trend_handlers.h"

#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QStringList>
#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <utility>

#include "app/console_error.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/failure_report.h"
#include "app/handlers/handler_guard.h"
#include "app/main_window.h"
#include "app/settings_table.h"
#include "device/measurement_rows.h"
#include "device/time_stamp.h"
#include "link/console.h"
#include "link/modbus_master.h"
#include "link/quoted.h"
#include "windows/file_dialog.h"
#include "windows/log_view.h"
#include "windows/trend_window.h"

namespace key = element_key;

namespace {

// The trend window that sent the event, if it is the program's.
TrendWindow* sending_trend(Program& program, const Event& event) {
  TrendWindow* trend = program.trendwindow();
  return trend && event.window == trend ? trend : nullptr;
}

void say_not_connected(Program& program) {
  show_failure(program, {l_text("trend not connected"), l_text("trend not connected")});
}

// The words of the stored export style (setting::kTrendcsv).
constexpr std::array<std::pair<char, const char*>, 3> kSeparatorWords = {
    {{',', "comma"}, {';', "semicolon"}, {'\t', "tab"}}};
constexpr char kDecimalCommaWord[] = "decimal-comma";
constexpr char kLocalTimeWord[] = "local-time";

// The separator's word comes first, then the options: a semicolon with both options gives
// "semicolon decimal-comma local-time". A separator missing from the table leaves its word out,
// and style_of refuses such a text.
QString style_text(const TrendExportStyle& style) {
  QString text;
  for (const auto& [separator, word] : kSeparatorWords)
    if (separator == style.csv.separator) text = word;
  if (style.csv.decimalComma) text += QString(" ") + kDecimalCommaWord;
  if (style.localTime) text += QString(" ") + kLocalTimeWord;
  return text;
}

// The stored text as a style; none for a text that is not one.
std::optional<TrendExportStyle> style_of(const QString& text) {
  // Extra spaces between the words do no harm, but a text of spaces alone has no words and is
  // refused.
  const QStringList words = text.split(' ', Qt::SkipEmptyParts);
  if (words.isEmpty()) return std::nullopt;
  TrendExportStyle style;
  bool known = false;
  for (const auto& [separator, word] : kSeparatorWords)
    if (words.front() == word) {
      style.csv.separator = separator;
      known = true;
    }
  // The options may come in either order but only once each: "tab local-time local-time" is
  // refused at the second local-time, as is an unknown word.
  for (const QString& word : words.mid(1)) {
    if (word == kDecimalCommaWord && !style.csv.decimalComma)
      style.csv.decimalComma = true;
    else if (word == kLocalTimeWord && !style.localTime)
      style.localTime = true;
    else
      known = false;
  }
  // The words can each be known and the style still be refused as a whole by csv_style_usable.
  if (!known || !csv_style_usable(style.csv)) return std::nullopt;
  return style;
}

// The style last chosen; a stored text that is not one is said once on the
// console and gives the default.
TrendExportStyle stored_style(Program& program) {
  const QString stored = program.state().settings.trendcsv;
  if (const auto style = style_of(stored)) return *style;
  console_line(std::string("settings: ") + setting::kTrendcsv.key + " " +
               quoted(stored.toStdString()) + " is not a CSV style; " +
               setting::kTrendcsv.defaultValue + " is used");
  // Replaced in the running settings only, so the message is not repeated in this run; the store
  // is not written here.
  program.state().settings.trendcsv = setting::kTrendcsv.defaultValue;
  // Dereferenced without a check, so the default value must itself be a text that style_of
  // accepts.
  return *style_of(setting::kTrendcsv.defaultValue);
}

// The window moved and shrunk as needed to lie within the available part of
// its screen, so that the newest samples at its right edge are seen.
void keep_on_screen(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QRect frame = window->frameGeometry();
  // resize() takes the size without the frame, while the frame too must fit the screen. With 16
  // pixels of border and 1280 of room, the window may be 1264 wide.
  const QSize border = frame.size() - window->size();
  const int width = std::min(window->width(), room.width() - border.width());
  const int height = std::min(window->height(), room.height() - border.height());
  if (width != window->width() || height != window->height()) window->resize(width, height);
  // Measured again, because the limits below depend on the size after shrinking.
  const QRect resized = window->frameGeometry();
  // QRect::right() is left plus width minus 1, hence the + 1: room from 0 to 1279 and a frame 800
  // wide allow a left edge of up to 480. std::clamp needs its lower limit not above the upper one,
  // so the shrinking has to come first.
  const int x = std::clamp(resized.left(), room.left(), room.right() + 1 - resized.width());
  const int y = std::clamp(resized.top(), room.top(), room.bottom() + 1 - resized.height());
  if (x != resized.left() || y != resized.top()) window->move(x, y);
}

// The export: the library's CSV of the command line's poll, in the style
// chosen.
std::string trend_csv(const std::vector<TrendSample>& samples, const TrendExportStyle& style) {
  std::string csv = measurement_csv_header(style.csv) + "\n";
  for (const TrendSample& sample : samples) {
    // Milliseconds since the epoch mean the same instant in any time zone; the style decides only
    // how that instant is written.
    const std::chrono::system_clock::time_point when(
        std::chrono::milliseconds(sample.time.toMSecsSinceEpoch()));
    const std::string time = style.localTime ? local_milliseconds(when) : utc_milliseconds(when);
    csv += measurement_csv_row(time, sample.values, style.csv) + "\n";
  }
  return csv;
}

}  // namespace

void on_trend(Program& program, const Event&) {
  // There is one trend window at a time. An open one is raised even without a connection, so its
  // samples can still be viewed and exported.
  if (TrendWindow* open = program.trendwindow()) {
    open->raise();
    open->activateWindow();
    return;
  }
  if (!program.state().connectstatus()) return say_not_connected(program);
  auto* trend = new TrendWindow(program.queue());
  trend->setExportStyle(stored_style(program));
  trend->show();
  // Placed after show(), when the frame has its real size; keep_on_screen then corrects a place
  // that reaches past the screen's edge.
  place_beside(trend, program.mainwindow());
  keep_on_screen(trend);
  // From here on sending_trend recognises the window and its events are acted on.
  program.setTrendwindow(trend);
}

void on_trend_start(Program& program, const Event& event) {
  TrendWindow* trend = sending_trend(program, event);
  if (!trend) return;
  if (!program.state().connectstatus()) return say_not_connected(program);
  trend->start(trend->chosenInterval());
}

void on_trend_stop(Program& program, const Event& event) {
  if (TrendWindow* trend = sending_trend(program, event)) trend->stop();
}

void on_trend_sample(Program& program, const Event& event) {
  TrendWindow* trend = sending_trend(program, event);
  // A sample posted before a Stop arrives after it: it is not taken.
  if (!trend || !trend->running()) return;
  ProgramState& state = program.state();
  if (!state.connectstatus()) return trend->stop();
  // Read anew for each sample, so changing the address box during a run makes the next sample come
  // from the other slave.
  const int slave = element<QSpinBox>(program.mainwindow(), key::kAddressBox)->value();
  ModbusMaster* master = state.link.master();
  Meter meter(master, slave, state.settings.writeenable);
  // Dated when its first request goes out, after any wait for a quiet line,
  // so that a sample after a failure is not dated early.
  TrendSample sample{QDateTime::currentDateTimeUtc(), {}};
  // One sample can take several requests, and only the first sets the date: requests at 10.000,
  // 10.050 and 10.100 s give a sample dated 10.000.
  std::optional<std::chrono::system_clock::time_point> firstSent;
  if (master)
    master->setRequestObserver([&firstSent](const ModbusMaster::RequestRecord& record) {
      if (!firstSent) firstSent = record.sentAt;
    });
  sample.values = read_sample(meter, window_failure_text);
  // The observer holds a reference to the local firstSent, so it must be removed before this
  // handler returns; a later request would otherwise write to a variable that is gone.
  if (master) master->setRequestObserver({});
  // Without a sent request the time taken above stands. The cast cuts to whole milliseconds:
  // 12.3456 s becomes 12345 ms.
  if (firstSent)
    sample.time = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(firstSent->time_since_epoch())
            .count(),
        Qt::UTC);
  trend->addSample(std::move(sample));
}

void on_trend_export(Program& program, const Event& event) {
  TrendWindow* trend = sending_trend(program, event);
  if (!trend) return;
  const TrendExportStyle style = trend->exportStyle();
  // Remembered as chosen, for the next export and the next run.
  const QString chosen = style_text(style);
  // Written only when changed, and taken into the running settings only if the store accepted it.
  // This comes before the file dialog, so the style is kept even if the operator cancels there.
  if (chosen != program.state().settings.trendcsv &&
      program.store().writeThrough(setting::kTrendcsv.key, chosen))
    program.state().settings.trendcsv = chosen;
  const QString proposed =
      "flowtool-trend-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".csv";
  const auto path =
      ask_save_path(trend, l_text("trend export title"), proposed, l_text("trend export filter"));
  if (!path) return;
  QSaveFile file(*path);
  // The target file is replaced only at commit, so a failure on the way leaves an existing file as
  // it was. A trend without samples gives a file with just the header line.
  const bool written =
      file.open(QIODevice::WriteOnly) &&
      file.write(QByteArray::fromStdString(trend_csv(trend->samples(), style))) >= 0 &&
      file.commit();
  if (!written) {
    const QString why = file.errorString();
    console_error(("the trend could not be saved to " + *path + ": " + why).toStdString());
    return show_failure(program, {l_text("trend export failed"),
                                  l_text("trend export failed whole").arg(*path, why)});
  }
  set_element_text(program.mainwindow(), key::kStatusBar, l_text("trend exported").arg(*path));
}

void stop_trend_unless_connected(Program& program) {
  // The window is neither closed nor taken from the program here.
  if (TrendWindow* trend = program.trendwindow(); trend && !program.state().connectstatus())
    trend->stop();
}

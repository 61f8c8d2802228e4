// Measures what the operator waits for: Read All against the simulated meter
// with real line timing, the volume read's requests on the line (against a
// total that stands still and one that rolls over every 40 ms), the
// program's memory over many reads, a silent meter (Exit pressed during Read
// All included) and a meter that hangs up. Prints one result line per
// measure; bench/RESULTS.md keeps them. `bench_requests [read_all]
// [volume_read] [memory] [log_view] [silent_meter] [vanished_port]
// [silent_read_all] [responsive_wait] [read_all_waiter]` runs only the named
// measures.
#include <sys/resource.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/window_waiter.h"
#include "link/console.h"
#include "program_driver.h"
#include "resident_size.h"
#include "settings_fixture.h"
#include "sim_meter_process.h"
#include "windows/log_view.h"
#include "windows/stdout_tee.h"

namespace key = element_key;

namespace {

long max_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A two-register read: an 8-byte request and a 9-byte answer.
constexpr int kPairBytes = 8 + 9;
// The volume read: its integer part, its fraction and its integer part again
// (when the integer part did not move meanwhile).
constexpr int kVolumeRequests = 3;
// Bytes on the line for Read All: the flow, the velocity and the volume's
// three two-register reads, and four one-register reads (8 and 7 bytes).
constexpr int kReadAllBytes = (2 + kVolumeRequests) * kPairBytes + 4 * (8 + 7);
constexpr int kReadAllRequests = 2 + kVolumeRequests + 4;

bool connect_to(Program& program, const SimMeterProcess& meter) {
  choose_port(program, meter.portPath());
  press(program, key::kConnectButton);
  return program.state().connectstatus();
}

// The meter with line timing answers only a tool set to its own rate.
bool connect_at(Program& program, const SimMeterProcess& meter, int baud) {
  type_into(program, key::kBaudBox, QString::number(baud));
  return connect_to(program, meter);
}

// With `windowWaits` off the line waits in poll(2) as the command line's
// does, without the window's own event loop: the two, measured one after
// the other under the same load, tell what the responsive window costs.
void bench_read_all(int baud, int rounds, bool windowWaits = true) {
  SimMeterProcess meter({"--baud", QString::number(baud)});
  Program program;
  program.startUp();
  if (!windowWaits) program.state().link.setWaiter(nullptr);
  if (!connect_at(program, meter, baud)) {
    std::fprintf(stderr, "could not connect to the simulated meter\n");
    return;
  }
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer timer;
    timer.start();
    press(program, key::kReadAllButton);
    ms.push_back(timer.nsecsElapsed() / 1e6);
  }
  // A meter that heard fewer requests than were sent means timeouts were measured.
  if (meter.requests().size() != rounds * kReadAllRequests)
    std::fprintf(stderr, "the simulated meter heard %lld of %d requests\n",
                 static_cast<long long>(meter.requests().size()), rounds * kReadAllRequests);
  const double lineMs = kReadAllBytes * 10.0 * 1000.0 / baud;
  std::fprintf(stderr,
               "read_all baud=%d window_waits=%d rounds=%d median_ms=%.1f min_ms=%.1f "
               "max_ms=%.1f line_ms=%.1f overhead_ms=%.1f\n",
               baud, windowWaits ? 1 : 0, rounds, median(ms),
               *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
               lineMs, median(ms) - lineMs);
}

// The window's volume read, `reads` presses against a meter with line timing
// at `baud`, whose total counts up `volumePerSecond` units a second (0: it
// follows the slow default flow and rolls over once in minutes). Reports the
// requests the meter heard for each read, how many reads failed, and the time
// of a read beside the line time of its usual requests.
void bench_volume_read(int baud, int reads, double volumePerSecond) {
  QStringList arguments = {"--baud", QString::number(baud)};
  if (volumePerSecond > 0) arguments << "--volume-rate" << QString::number(volumePerSecond);
  SimMeterProcess meter(arguments);
  Program program;
  program.startUp();
  if (!connect_at(program, meter, baud)) {
    std::fprintf(stderr, "could not connect to the simulated meter\n");
    return;
  }
  meter.clearRequests();
  std::vector<double> ms;
  int failed = 0;
  for (int i = 0; i < reads; ++i) {
    QElapsedTimer timer;
    timer.start();
    press(program, key::kReadVolumeButton);
    ms.push_back(timer.nsecsElapsed() / 1e6);
    if (!program.state().readings.value(key::kVolumeField).failure.isEmpty()) ++failed;
  }
  const auto heard = static_cast<double>(meter.requests().size());
  const double lineMs = kVolumeRequests * kPairBytes * 10.0 * 1000.0 / baud;
  std::fprintf(stderr,
               "volume_read baud=%d volume_per_s=%g reads=%d requests=%.0f requests_a_read=%.2f "
               "failed=%d median_ms=%.1f min_ms=%.1f max_ms=%.1f line_ms_of_%d_requests=%.1f\n",
               baud, volumePerSecond, reads, heard, heard / reads, failed, median(ms),
               *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
               kVolumeRequests, lineMs);
}

double cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
         usage.ru_stime.tv_usec / 1e3;
}

double press_ms(Program& program, const QString& button) {
  QElapsedTimer timer;
  timer.start();
  press(program, button);
  return timer.nsecsElapsed() / 1e6;
}

// A meter that never answers: what one press and Read All cost the operator,
// with the response timeout given in the store.
void bench_silent_meter(int timeoutSeconds) {
  raw_store()->setValue(setting::kMbtimeout.key, timeoutSeconds);
  SimMeterProcess meter({"--silent"});
  Program program;
  program.startUp();
  if (!connect_to(program, meter)) return;
  const double first = press_ms(program, key::kReadFlowButton);
  QThread::msleep(static_cast<unsigned long>(timeoutSeconds) * 1000 * 2);
  const double later = press_ms(program, key::kReadFlowButton);
  const double next = press_ms(program, key::kReadFlowButton);
  QThread::msleep(static_cast<unsigned long>(timeoutSeconds) * 1000 * 2);
  const double readAll = press_ms(program, key::kReadAllButton);
  std::fprintf(stderr,
               "silent_meter timeout_s=%d first_press_ms=%.0f press_after_a_pause_ms=%.0f "
               "press_right_after_ms=%.0f read_all_ms=%.0f\n",
               timeoutSeconds, first, later, next, readAll);
  raw_store()->remove(setting::kMbtimeout.key);
}

// Exit pressed during Read All against a silent meter: the press is taken
// while the first read waits for its answer, as the loop takes it after that
// read. Measured from the Read All press to the program's end, and from the
// end of the read in progress to the end.
void bench_exit_during_read_all(int timeoutSeconds) {
  raw_store()->setValue(setting::kMbtimeout.key, timeoutSeconds);
  SimMeterProcess meter({"--silent"});
  Program program;
  program.startUp();
  if (!connect_to(program, meter)) return;
  meter.clearRequests();
  QWidget* window = program.mainwindow();
  QElapsedTimer timer;
  timer.start();
  QTest::mouseClick(element<QPushButton>(window, key::kReadAllButton), Qt::LeftButton);
  for (int pass = 0; pass < 2; ++pass)  // Read All, then its first read
    if (auto event = program.queue().take()) program.dispatch(std::move(*event));
  QTest::mouseClick(element<QPushButton>(window, key::kExit), Qt::LeftButton);
  const double exitPressedMs = timer.nsecsElapsed() / 1e6;
  program.dispatchPending();
  const double endMs = timer.nsecsElapsed() / 1e6;
  std::fprintf(
      stderr,
      "exit_during_read_all timeout_s=%d finished=%d requests=%lld read_all_to_end_ms=%.0f "
      "exit_to_end_ms=%.0f\n",
      timeoutSeconds, program.finished() ? 1 : 0, static_cast<long long>(meter.requests().size()),
      endMs, endMs - exitPressedMs);
  raw_store()->remove(setting::kMbtimeout.key);
}

// Read All against a silent meter at the given timeout: the press (its first
// read times out, the rest is skipped), then Disconnect right after, which
// waits out the quiet time the timeout left (at most one timeout).
void bench_silent_read_all(int timeoutSeconds) {
  raw_store()->setValue(setting::kMbtimeout.key, timeoutSeconds);
  SimMeterProcess meter({"--silent"});
  Program program;
  program.startUp();
  if (!connect_to(program, meter)) return;
  meter.clearRequests();
  const double readAll = press_ms(program, key::kReadAllButton);
  const double disconnect = press_ms(program, key::kConnectButton);
  std::fprintf(stderr,
               "silent_read_all timeout_s=%d requests=%lld read_all_ms=%.0f "
               "disconnect_after_ms=%.0f together_ms=%.0f\n",
               timeoutSeconds, static_cast<long long>(meter.requests().size()), readAll, disconnect,
               readAll + disconnect);
  raw_store()->remove(setting::kMbtimeout.key);
}

// Records, for each expose, when the first paint after it came.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) : widget_(widget) {
    widget->installEventFilter(this);
    clock_.start();
  }
  void expose() {
    exposedNs_ = clock_.nsecsElapsed();
    waiting_ = true;
    widget_->update();
  }
  std::vector<double> repaintMs;
  int unpainted() const { return waiting_ ? 1 : 0; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && waiting_) {
      repaintMs.push_back((clock_.nsecsElapsed() - exposedNs_) / 1e6);
      waiting_ = false;
    }
    return false;
  }

 private:
  QWidget* widget_;
  QElapsedTimer clock_;
  qint64 exposedNs_ = 0;
  bool waiting_ = false;
};

// During a wait for a silent meter's answer (timeout 5 s): from an expose of
// the main window (an update request, as the window system's expose gives)
// to its repaint, `exposes` times 150 ms apart, all from inside the wait's
// own loop; then from a press of Stop to the window being idle again (the
// handler ended, nothing queued).
void bench_responsive_wait(int exposes) {
  raw_store()->setValue(setting::kMbtimeout.key, 5);
  SimMeterProcess meter({"--silent"});
  Program program;
  program.startUp();
  if (!connect_to(program, meter)) return;
  QWidget* window = program.mainwindow();
  PaintWatch watch(window);
  QElapsedTimer stopClock;
  WindowWaiter::setOnNextWaitShown([&] {
    for (int i = 0; i < exposes; ++i) QTimer::singleShot(150 * i, window, [&] { watch.expose(); });
    QTimer::singleShot(150 * exposes, window, [&] {
      stopClock.start();
      QTest::mouseClick(element<QPushButton>(window, key::kStopButton), Qt::LeftButton);
    });
  });
  QElapsedTimer pressClock;
  pressClock.start();
  press(program, key::kReadAllButton);
  const double stopToIdleMs = stopClock.isValid() ? stopClock.nsecsElapsed() / 1e6 : -1;
  const double pressMs = pressClock.nsecsElapsed() / 1e6;
  const std::vector<double>& ms = watch.repaintMs;
  std::fprintf(stderr,
               "responsive_wait exposes=%d repainted=%zu repaint_median_ms=%.1f "
               "repaint_max_ms=%.1f stop_to_idle_ms=%.1f queued_after=%zu read_all_ms=%.0f\n",
               exposes, ms.size(), ms.empty() ? -1.0 : median(ms),
               ms.empty() ? -1.0 : *std::max_element(ms.begin(), ms.end()), stopToIdleMs,
               program.queue().size(), pressMs);
  WindowWaiter::setOnNextWaitShown(nullptr);
  raw_store()->remove(setting::kMbtimeout.key);
}

// The meter hangs up while connected: what each later press costs, and
// whether the program stays idle afterwards (processor time while the loop
// waits).
void bench_vanished_port(int presses) {
  SimMeterProcess meter({"--hangup", "0"});
  Program program;
  program.startUp();
  if (!connect_to(program, meter)) return;
  press(program, key::kReadFlowButton);
  meter.waitForExit(3000);
  std::vector<double> ms;
  const double cpuBefore = cpu_ms();
  for (int i = 0; i < presses; ++i) ms.push_back(press_ms(program, key::kReadFlowButton));
  const double cpuPresses = cpu_ms() - cpuBefore;
  const double cpuIdleStart = cpu_ms();
  QEventLoop idle;
  QTimer::singleShot(2000, &idle, &QEventLoop::quit);
  idle.exec();
  std::fprintf(
      stderr,
      "vanished_port presses=%d median_press_ms=%.3f max_press_ms=%.3f cpu_ms_for_presses=%.1f "
      "cpu_ms_in_2s_idle=%.1f\n",
      presses, median(ms), *std::max_element(ms.begin(), ms.end()), cpuPresses,
      cpu_ms() - cpuIdleStart);
}

void bench_memory(int reads) {
  SimMeterProcess meter;
  Program program;
  program.startUp();
  if (!connect_to(program, meter)) return;
  for (int i = 0; i < 100; ++i) press(program, key::kReadFlowButton);
  const long before = max_rss_kib();
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < reads; ++i) press(program, key::kReadFlowButton);
  const double perReadMs = timer.nsecsElapsed() / 1e6 / reads;
  const long after = max_rss_kib();
  std::fprintf(stderr,
               "flow_reads n=%d per_read_ms=%.2f max_rss_kib_before=%ld after=%ld growth_kib=%ld\n",
               reads, perReadMs, before, after, after - before);
}

// The lines the log view window holds (several may share a paragraph).
int log_view_lines(Program& program) {
  const QString shown = element_text(program.logwindow(), key::kOutputArea);
  return shown.isEmpty() ? 0 : static_cast<int>(shown.count('\n')) + 1;
}

// The log view open beside the main window: reads as above, then a burst of
// console lines, and what the window's history costs in memory (peak and
// current resident size). Then more lines than the window keeps, to show
// its bound.
void bench_log_view(int reads, int lines) {
  raw_store()->setValue(setting::kLogviewmode.key, true);
  SimMeterProcess meter;
  Program program;
  program.startUp();
  if (!program.logwindow() || !connect_to(program, meter)) return;
  const long before = max_rss_kib();
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < reads; ++i) {
    press(program, key::kReadFlowButton);
    show_pending_output();
  }
  StdoutTee::instance().drain();
  show_pending_output();
  const double perReadMs = timer.nsecsElapsed() / 1e6 / reads;
  const long afterReads = max_rss_kib();
  const long residentAfterReads = resident_kib();
  timer.restart();
  // Handed to the window a hundred at a time, as the loop takes them, so
  // that lines waiting in the queue are not counted as the window's.
  for (int i = 0; i < lines; ++i) {
    console_line("a console line of about forty characters..");
    if (i % 100 == 99) show_pending_output();
  }
  StdoutTee::instance().drain();
  show_pending_output();
  const double linesMs = timer.nsecsElapsed() / 1e6;
  const long afterLines = max_rss_kib();
  const long residentAfterLines = resident_kib();
  std::fprintf(stderr,
               "log_view reads=%d per_read_ms=%.2f rss_growth_kib=%ld | lines=%d total_ms=%.0f "
               "peak_rss_growth_kib=%ld resident_growth_kib=%ld bytes_a_line=%.0f "
               "shown_lines=%d\n",
               reads, perReadMs, afterReads - before, lines, linesMs, afterLines - afterReads,
               residentAfterLines - residentAfterReads,
               (residentAfterLines - residentAfterReads) * 1024.0 / lines, log_view_lines(program));
  // Past the bound: the window keeps the newest lines only.
  for (int i = 0; i < kLogViewMaxLines + lines; ++i)
    console_line("a console line of about forty characters..");
  StdoutTee::instance().drain();
  show_pending_output();
  std::fprintf(stderr, "log_view past_bound written=%d shown_lines=%d bound=%d\n",
               kLogViewMaxLines + lines, log_view_lines(program), kLogViewMaxLines);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  // The console log is not what is measured: send it away, keep the results
  // on standard error.
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  QApplication app(argc, argv);
  // Names on the command line choose measures; none runs them all.
  const QStringList chosen = app.arguments().mid(1);
  const auto wanted = [&](const char* name) { return chosen.isEmpty() || chosen.contains(name); };
  if (wanted("read_all")) {
    bench_read_all(19200, 20);
    bench_read_all(115200, 20);
  }
  if (wanted("read_all_waiter")) {
    for (int round = 0; round < 3; ++round) {
      bench_read_all(19200, 20, true);
      bench_read_all(19200, 20, false);
    }
  }
  if (wanted("volume_read")) {
    bench_volume_read(19200, 100, 0);
    bench_volume_read(19200, 300, 25);
    bench_volume_read(115200, 300, 25);
  }
  if (wanted("memory")) bench_memory(2000);
  if (wanted("log_view")) bench_log_view(2000, 20000);
  if (wanted("silent_meter")) {
    bench_silent_meter(1);
    bench_exit_during_read_all(1);
  }
  if (wanted("vanished_port")) bench_vanished_port(200);
  if (wanted("silent_read_all")) bench_silent_read_all(5);
  if (wanted("responsive_wait")) bench_responsive_wait(20);
  return 0;
}

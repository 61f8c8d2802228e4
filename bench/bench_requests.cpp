// Measures what the operator waits for: Read All (eight requests) against the
// simulated meter with real line timing, and the program's memory over many
// reads. Prints one result line per measure; bench/RESULTS.md keeps them.
#include <sys/resource.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/element_keys.h"
#include "app/main_window.h"
#include "app/program.h"
#include "link/console.h"
#include "program_driver.h"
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

// Bytes on the line for Read All: four two-register reads (8-byte request,
// 9-byte answer) and four one-register reads (8 and 7 bytes).
constexpr int kReadAllBytes = 4 * (8 + 9) + 4 * (8 + 7);

bool connect_to(Program& program, const SimMeterProcess& meter) {
  choose_port(program, meter.portPath());
  press(program, key::kConnectButton);
  return program.state().connectstatus();
}

void bench_read_all(int baud, int rounds) {
  SimMeterProcess meter({"--baud", QString::number(baud)});
  Program program;
  program.startUp();
  if (!connect_to(program, meter)) {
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
  const double lineMs = kReadAllBytes * 10.0 * 1000.0 / baud;
  std::fprintf(stderr,
               "read_all baud=%d rounds=%d median_ms=%.1f min_ms=%.1f max_ms=%.1f line_ms=%.1f "
               "overhead_ms=%.1f\n",
               baud, rounds, median(ms), *std::min_element(ms.begin(), ms.end()),
               *std::max_element(ms.begin(), ms.end()), lineMs, median(ms) - lineMs);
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

// The log view open beside the main window: reads as above, then a burst of
// console lines, and what the window's history costs in memory.
void bench_log_view(int reads, int lines) {
  raw_store()->setValue(settings_key::logviewmode, true);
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
  timer.restart();
  for (int i = 0; i < lines; ++i) console_line("a console line of about forty characters..");
  StdoutTee::instance().drain();
  show_pending_output();
  const double linesMs = timer.nsecsElapsed() / 1e6;
  const long afterLines = max_rss_kib();
  auto* area = program.logwindow()->findChild<QPlainTextEdit*>(key::kOutputArea);
  std::fprintf(stderr,
               "log_view reads=%d per_read_ms=%.2f rss_growth_kib=%ld | lines=%d total_ms=%.0f "
               "rss_growth_kib=%ld shown_blocks=%d\n",
               reads, perReadMs, afterReads - before, lines, linesMs, afterLines - afterReads,
               area ? area->blockCount() : -1);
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
  bench_read_all(19200, 20);
  bench_read_all(115200, 20);
  bench_memory(2000);
  bench_log_view(2000, 20000);
  return 0;
}

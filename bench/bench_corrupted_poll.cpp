// What a corrupted answer costs: flowtool-cli polls the simulated meter at
// 19200 baud with real line timing, once on a clean line and once with about
// one answer in twenty spoiled (half bad CRC, half noise), in interleaved
// rounds. The cost of a corrupted answer is the difference of the two runs
// divided by the corrupted answers that the meter's answer log counts.
// Prints one line per round and a summary on standard output;
// bench/RESULTS.md keeps them. `bench_corrupted_poll [ROUNDS [SAMPLES]]`
// (default 5 rounds of 40 samples).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sim_meter_process.h"

namespace {

constexpr int kDefaultRounds = 5;
constexpr int kDefaultSamples = 40;
const QString kBaud = "19200";

struct Run {
  double seconds = -1;
  int corrupted = 0;
};

Run poll_once(const QStringList& faults, int samples) {
  SimMeterProcess meter(QStringList{"--baud", kBaud} + faults);
  if (!meter.isRunning()) {
    std::fprintf(stderr, "the simulated meter did not start: %s\n",
                 qPrintable(meter.errorString()));
    return {};
  }
  QProcess cli;
  cli.setProgram(FLOWTOOL_CLI_PATH);
  cli.setArguments({"--port", meter.portPath(), "--baud", kBaud, "poll", "--interval", "0",
                    "--count", QString::number(samples)});
  cli.setStandardInputFile(QProcess::nullDevice());
  cli.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  cli.start();
  if (!cli.waitForFinished(600000)) return {};
  Run run;
  run.seconds = timer.nsecsElapsed() / 1e9;
  for (const QString& line : meter.answers())
    if (line.contains("bad-crc") || line.contains("garbage")) ++run.corrupted;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : kDefaultRounds;
  const int samples = argc > 2 ? std::atoi(argv[2]) : kDefaultSamples;
  std::vector<double> costs;
  for (int round = 1; round <= rounds; ++round) {
    const Run clean = poll_once({}, samples);
    const Run spoiled = poll_once({"--seed", QString::number(round), "--random-fault", "bad-crc:25",
                                   "--random-fault", "garbage:25"},
                                  samples);
    if (clean.seconds < 0 || spoiled.seconds < 0) return 1;
    const double cost =
        spoiled.corrupted > 0 ? 1000.0 * (spoiled.seconds - clean.seconds) / spoiled.corrupted : 0;
    if (spoiled.corrupted > 0) costs.push_back(cost);
    std::printf(
        "round %d: clean %.3f s, corrupted %.3f s with %d corrupted answers: %.1f ms each\n", round,
        clean.seconds, spoiled.seconds, spoiled.corrupted, cost);
  }
  if (costs.empty()) return 1;
  std::sort(costs.begin(), costs.end());
  std::printf(
      "corrupted_poll baud=%s samples=%d rounds=%d cost_ms median=%.1f least=%.1f "
      "most=%.1f\n",
      qPrintable(kBaud), samples, rounds, costs[costs.size() / 2], costs.front(), costs.back());
  return 0;
}

// flowtool-cli against the simulated meter with real line timing:
// - poll --interval 0 at 19200 and 115200 baud, side by side in one run with
//   a plain libmodbus loop reading the same registers (the limit) and with
//   mbpoll polling; each as a ratio to the time the exchanges take on the line;
// - scan --slaves 1-247 --bauds 19200 --probe-timeout 50 with one meter
//   present, against 247 x (the probe's line time + the probe timeout);
// - scan --first with the default addresses, rates and probe timeout, one
//   meter at slave 3 answering at 9600 baud, against the probes made before
//   it (each its line time + the probe timeout) and the two reads that find
//   it;
// - poll --interval 0 --csv into standard output (/dev/null) and into a log
//   file with --output, whose rows are each synced to the storage: the
//   difference is what the sync costs a row, against a meter that answers
//   at once and against line timing at 19200 baud.
// Prints one result line per measure on standard output; bench/RESULTS.md
// keeps them. Names on the command line choose measures (poll, scan).

#include <modbus.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <iterator>

#include "sim_meter_process.h"

namespace {

constexpr int kBitsPerByte = 10;  // 8N1
// A poll sample: five two-register reads (the flow, the velocity, and the
// volume's integer part, fraction and integer part again), each an 8-byte
// request and a 9-byte answer.
constexpr int kSampleAddresses[] = {4112, 4114, 4120, 4122, 4120};
constexpr int kPairBytes = 8 + 9;
constexpr int kSampleBytes = static_cast<int>(std::size(kSampleAddresses)) * kPairBytes;
// A scan probe: a one-register read, 8 bytes out, 7 back.
constexpr int kProbeBytes = 8 + 7;

double line_ms(int bytes, int baud) { return 1000.0 * bytes * kBitsPerByte / baud; }

// The limit: libmodbus alone, the sample's reads, nothing else.
double plain_loop_ms_per_sample(const QString& port, int baud, int samples) {
  modbus_t* ctx = modbus_new_rtu(port.toUtf8().constData(), baud, 'N', 8, 1);
  if (!ctx || modbus_connect(ctx) != 0) {
    std::fprintf(stderr, "plain loop: cannot open %s\n", qPrintable(port));
    if (ctx) modbus_free(ctx);
    return -1;
  }
  modbus_set_slave(ctx, 1);
  modbus_set_response_timeout(ctx, 1, 0);
  std::uint16_t words[2];
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < samples; ++i)
    for (const int address : kSampleAddresses)
      if (modbus_read_registers(ctx, address, 2, words) != 2)
        std::fprintf(stderr, "plain loop: %s\n", modbus_strerror(errno));
  const double ms = timer.nsecsElapsed() / 1e6 / samples;
  modbus_close(ctx);
  modbus_free(ctx);
  return ms;
}

// The whole run of the program (start, open, samples, summary) divided by
// the samples.
double cli_ms_per_sample(const QString& port, int baud, int samples, QString* summary) {
  QProcess cli;
  cli.setProgram(FLOWTOOL_CLI_PATH);
  cli.setArguments({"--port", port, "--baud", QString::number(baud), "poll", "--interval", "0",
                    "--count", QString::number(samples)});
  cli.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  cli.start();
  cli.waitForFinished(600000);
  const double ms = timer.nsecsElapsed() / 1e6 / samples;
  *summary = QString::fromUtf8(cli.readAllStandardError()).trimmed();
  return cli.exitCode() == 0 ? ms : -1;
}

// mbpoll's own polling loop on the flow pair for `seconds`, at its shortest
// poll rate; returns the milliseconds a poll and the line time of one.
double mbpoll_ms_per_poll(const QString& port, int baud, int seconds, int* polls) {
  QProcess mbpoll;
  mbpoll.setProgram("mbpoll");
  mbpoll.setArguments({"-m", "rtu", "-b", QString::number(baud), "-P", "none", "-a", "1", "-0",
                       "-r", "4112", "-c", "2", "-t", "4", "-l", "11", port});
  QElapsedTimer timer;
  timer.start();
  mbpoll.start();
  if (!mbpoll.waitForStarted()) {
    std::fprintf(stderr, "mbpoll: cannot start (scripts/bench.sh installs it)\n");
    return -1;
  }
  mbpoll.waitForFinished(seconds * 1000);
  const double elapsed = timer.nsecsElapsed() / 1e6;
  mbpoll.terminate();
  mbpoll.waitForFinished();
  *polls = QString::fromUtf8(mbpoll.readAllStandardOutput()).count("[4112]:");
  return *polls > 0 ? elapsed / *polls : -1;
}

void bench_poll(int baud, int samples) {
  SimMeterProcess meter({"--baud", QString::number(baud)});
  if (!meter.isRunning()) {
    std::fprintf(stderr, "%s\n", qPrintable(meter.errorString()));
    return;
  }
  const double line = line_ms(kSampleBytes, baud);
  const double plain = plain_loop_ms_per_sample(meter.portPath(), baud, samples);
  QString summary;
  const double cli = cli_ms_per_sample(meter.portPath(), baud, samples, &summary);
  int polls = 0;
  const double mbpoll = mbpoll_ms_per_poll(meter.portPath(), baud, 5, &polls);
  const double pairLine = line_ms(kPairBytes, baud);
  std::printf(
      "poll baud=%d samples=%d line_ms=%.2f plain_ms=%.2f (%.3fx line) cli_ms=%.2f (%.3fx line, "
      "%.3fx plain) mbpoll_ms_per_poll=%.2f over %d polls, pair line_ms=%.2f (%.3fx line)\n"
      "  cli summary: %s\n",
      baud, samples, line, plain, plain / line, cli, cli / line, cli / plain, mbpoll, polls,
      pairLine, mbpoll / pairLine, qPrintable(summary));
  std::fflush(stdout);
}

void bench_scan(int baud, int probeTimeoutMs) {
  SimMeterProcess meter({"--baud", QString::number(baud)});
  if (!meter.isRunning()) {
    std::fprintf(stderr, "%s\n", qPrintable(meter.errorString()));
    return;
  }
  QProcess cli;
  cli.setProgram(FLOWTOOL_CLI_PATH);
  cli.setArguments({"--port", meter.portPath(), "scan", "--slaves", "1-247", "--bauds",
                    QString::number(baud), "--probe-timeout", QString::number(probeTimeoutMs)});
  QElapsedTimer timer;
  timer.start();
  cli.start();
  cli.waitForFinished(600000);
  const double seconds = timer.nsecsElapsed() / 1e9;
  const double expected = 247 * (line_ms(kProbeBytes, baud) + probeTimeoutMs) / 1000.0;
  std::printf(
      "scan baud=%d slaves=1-247 probe_timeout_ms=%d found=\"%s\" total_s=%.2f "
      "expected_s=%.2f (%.3fx)\n",
      baud, probeTimeoutMs, qPrintable(QString::fromUtf8(cli.readAllStandardOutput()).trimmed()),
      seconds, expected, seconds / expected);
  std::fflush(stdout);
}

void bench_scan_first(int slave, int baud) {
  SimMeterProcess meter({"--slave", QString::number(slave), "--baud", QString::number(baud)});
  if (!meter.isRunning()) {
    std::fprintf(stderr, "%s\n", qPrintable(meter.errorString()));
    return;
  }
  QProcess cli;
  cli.setProgram(FLOWTOOL_CLI_PATH);
  cli.setArguments({"--port", meter.portPath(), "scan", "--first"});
  QElapsedTimer timer;
  timer.start();
  cli.start();
  cli.waitForFinished(600000);
  const double seconds = timer.nsecsElapsed() / 1e9;
  // The default rates and probe timeout; every rate at an address before the
  // next address.
  const int rates[] = {4800, 9600, 19200, 57600, 115200};
  constexpr int kProbeTimeoutMs = 100;
  double expectedMs = 0;
  int probes = 0;
  for (int address = 1; address < slave; ++address)
    for (const int rate : rates) {
      expectedMs += line_ms(kProbeBytes, rate) + kProbeTimeoutMs;
      ++probes;
    }
  for (const int rate : rates) {
    if (rate == baud) break;
    expectedMs += line_ms(kProbeBytes, rate) + kProbeTimeoutMs;
    ++probes;
  }
  expectedMs += 2 * line_ms(kProbeBytes, baud);  // the version and serial reads
  std::printf(
      "scan --first slave=%d baud=%d found=\"%s\" silent_probes=%d total_s=%.2f "
      "expected_s=%.2f (%.3fx)\n",
      slave, baud, qPrintable(QString::fromUtf8(cli.readAllStandardOutput()).trimmed()), probes,
      seconds, expectedMs / 1000.0, seconds / (expectedMs / 1000.0));
  std::fflush(stdout);
}

// The whole poll run, ms a sample: into /dev/null, or with --output FILE.
double csv_poll_ms(const QString& port, int samples, const QString& file) {
  QProcess cli;
  cli.setProgram(FLOWTOOL_CLI_PATH);
  QStringList arguments = {
      "--port", port, "poll", "--interval", "0", "--count", QString::number(samples), "--csv"};
  if (!file.isEmpty()) arguments << "--output" << file;
  cli.setArguments(arguments);
  cli.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  cli.start();
  cli.waitForFinished(600000);
  const double ms = timer.nsecsElapsed() / 1e6 / samples;
  return cli.exitCode() == 0 ? ms : -1;
}

// `lineOptions`: {"--at-once"} or {"--baud", "19200"}; the log file in a
// directory beside the build (the disk the logs would be written to).
void bench_poll_sync(const QStringList& lineOptions, int samples, int rounds) {
  SimMeterProcess meter(lineOptions);
  if (!meter.isRunning()) {
    std::fprintf(stderr, "%s\n", qPrintable(meter.errorString()));
    return;
  }
  QTemporaryDir directory(QDir::currentPath() + "/bench-poll-XXXXXX");
  for (int round = 0; round < rounds; ++round) {
    const QString log = directory.filePath(QString("round%1.csv").arg(round));
    const double plain = csv_poll_ms(meter.portPath(), samples, {});
    const double synced = csv_poll_ms(meter.portPath(), samples, log);
    std::printf(
        "poll-sync line=\"%s\" samples=%d stdout_ms=%.3f output_ms=%.3f sync_cost_ms=%.3f a "
        "row\n",
        qPrintable(lineOptions.join(' ')), samples, plain, synced, synced - plain);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList chosen = app.arguments().mid(1);
  const auto wanted = [&](const char* name) { return chosen.isEmpty() || chosen.contains(name); };
  if (wanted("poll")) {
    bench_poll(19200, 150);
    bench_poll(115200, 500);
  }
  if (wanted("scan")) bench_scan(19200, 50);
  if (wanted("scan-first")) bench_scan_first(3, 9600);
  if (wanted("poll-sync")) {
    bench_poll_sync({"--at-once"}, 500, 3);
    bench_poll_sync({"--baud", "19200"}, 150, 3);
  }
  return 0;
}

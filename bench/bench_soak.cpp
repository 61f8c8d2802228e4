// A long run against a misbehaving meter: the real main window, its log view
// open, presses Read All again and again against the simulated meter, which
// gives every register a value that no other register holds, moves them all
// on after every read, and spoils a few answers at random (bad CRC, noise,
// noise bursts longer than a frame, answers split by a pause, an exception,
// silence, an answer after the response timeout; Read All skips its
// remaining reads after one that got no answer at all). After every
// pass each field the window shows is checked against the meter's answer log
// and the window's own account of its reads: a field whose read the window
// took shows exactly the meter's clean answer to that request; a field whose
// read failed keeps what it showed before, which is the answer to the last
// request for it that succeeded. A value from another register or from
// another request would therefore show as a mismatch. A clean answer that
// the window did not take (it failed the read: noise still on the line) is
// counted apart, as a lost answer.
//
// Prints progress and a summary on standard error; bench/RESULTS.md keeps
// them. `bench_soak [PASSES [LATE_MS [LATE_PERMILLE [BAUD]]]]` (default 20000
// passes, answers 1500 ms late for one request in a thousand, 115200 baud).
// The simulated meter answers no sooner than a real one could, after the
// request's time on the line and the frame gap at the window's rate: about
// 1 ms a request at 115200, 6 ms at 19200, 50 ms a pass of Read All. The run
// measures what faults cost, so it goes at the fast rate. A late answer that
// comes after the master's quiet time (two response timeouts after the
// request) cannot be told from the next request's answer on an RTU line;
// such a run shows that the check sees the mix-up. With SOAK_CONSOLE=FILE the
// window's console log (every request and answer, byte by byte) goes into
// FILE, and each pass is marked there.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/settings_store.h"
#include "device/encodings.h"
#include "device/meter.h"
#include "device/register_map.h"
#include "program_driver.h"
#include "resident_size.h"
#include "settings_fixture.h"
#include "sim_meter_process.h"
#include "windows/log_view.h"

namespace key = element_key;

namespace {

constexpr int kDefaultPasses = 20000;
constexpr int kTimeoutSeconds = 1;
// An answer this late comes after the response timeout but within the quiet
// time the master waits for after a timeout.
constexpr int kLateMs = 1500;
constexpr int kLatePermille = 1;
constexpr const char* kBaud = "115200";
// A noise burst this long comes instead of the answer; a split answer pauses
// this long in its middle (shorter than libmodbus's wait between bytes, so
// the answer is still read whole).
constexpr int kNoiseBurstMs = 60;
constexpr int kSplitMs = 50;
constexpr int kProgressEvery = 500;
constexpr int kMismatchesShown = 20;
constexpr int kLogWaitMs = 10000;

// Lines appended to a file since the last look.
class LogTail {
 public:
  explicit LogTail(const QString& path) : file_(path) {}

  // Every complete line appended since the last call.
  QStringList newLines() {
    if (!file_.isOpen() && !file_.open(QIODevice::ReadOnly)) return {};
    partial_ += file_.readAll();
    QStringList lines;
    qsizetype end = 0;
    while ((end = partial_.indexOf('\n')) >= 0) {
      lines << QString::fromUtf8(partial_.left(end));
      partial_.remove(0, end + 1);
    }
    return lines;
  }

 private:
  QFile file_;
  QByteArray partial_;
};

// One line of the answer log: the register asked for and what the meter did.
struct Answer {
  int address = -1;
  std::vector<std::uint16_t> values;  // empty unless the meter sent its values
  bool clean = false;                 // the tool could take the values
  // Nothing came within the response timeout (silence, or an answer later
  // than that): Read All gives up after this read.
  bool unanswered = false;
  QString line;
};

Answer parse_answer(const QString& line) {
  Answer answer;
  answer.line = line;
  const qsizetype arrow = line.indexOf(" -> ");
  for (const QString& word : line.left(arrow).split(' '))
    if (word.startsWith("address=")) answer.address = word.mid(8).toInt();
  bool spoiled = false;
  for (const QString& word : line.mid(arrow + 4).split(' ', Qt::SkipEmptyParts)) {
    if (word.startsWith("late=")) {
      if (word.mid(5).toInt() >= kTimeoutSeconds * 1000) spoiled = answer.unanswered = true;
    } else if (word == "silent") {
      answer.unanswered = true;
    } else if (word == "bad-crc" || word.startsWith("wrong-slave=")) {
      spoiled = true;
    } else if (word.startsWith("values=")) {
      for (const QString& value : word.mid(7).split(','))
        answer.values.push_back(static_cast<std::uint16_t>(value.toUInt()));
    }
  }
  answer.clean = !spoiled && !answer.values.empty();
  return answer;
}

// What the meter did, as the answer log words it.
struct FaultCounts {
  long badCrc = 0;
  long garbage = 0;
  long exception = 0;
  long silent = 0;
  long late = 0;
  long noiseBurst = 0;
  long split = 0;

  long total() const { return badCrc + garbage + exception + silent + late + noiseBurst + split; }

  void count(const QString& line) {
    const QString outcome = line.mid(line.indexOf(" -> ") + 4);
    if (outcome.contains("bad-crc")) ++badCrc;
    if (outcome.contains("garbage")) ++garbage;
    if (outcome.contains("exception=")) ++exception;
    if (outcome.contains("silent")) ++silent;
    if (outcome.contains("late=")) ++late;
    if (outcome.contains("noise-burst=")) ++noiseBurst;
    if (outcome.contains("split=")) ++split;
  }
};

QString text(std::string_view view) {
  return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

// The fields Read All fills, and what each should show.
const std::vector<const char*> kCheckedFields = {
    key::kFlowField, key::kVelocityField, key::kVolumeField,  key::kDnBox,
    key::kKqField,   key::kKfField,       key::kFieldTypeBox, key::kFieldTypeFrequency};

// The volume read of a pass, its answers from `first` on: the integer part,
// then the fraction and the integer part again, until the integer part stood
// still (at most kVolumeRounds times); a request that failed ends it. The
// registers it asks for, given the answers, and the volume it shows, if any.
struct VolumeRead {
  std::vector<int> requests;
  std::optional<double> shown;
};

VolumeRead volume_read(const std::vector<Answer>& answers, std::size_t first) {
  VolumeRead read;
  const auto take = [&](int address) -> const Answer* {
    const std::size_t at = first + read.requests.size();
    read.requests.push_back(address);
    if (at >= answers.size() || answers[at].address != address || !answers[at].clean)
      return nullptr;
    return &answers[at];
  };
  const Answer* integer = take(reg::kVolumeInteger);
  if (!integer) return read;
  for (int round = 0; round < kVolumeRounds; ++round) {
    const Answer* fraction = take(reg::kVolumeFraction);
    if (!fraction) return read;
    const Answer* again = take(reg::kVolumeInteger);
    if (!again) return read;
    if (again->values == integer->values) {
      read.shown = volume_from_registers(integer->values[0], integer->values[1],
                                         fraction->values[0], fraction->values[1]);
      return read;
    }
    integer = again;
  }
  return read;
}

// Read All's first two reads (flow, velocity) make one request each; the
// volume read follows.
constexpr std::size_t kVolumeReadFirst = 2;

// The texts that this pass's clean answers put into fields, as the handlers
// format them.
std::map<QString, QString> shown_by(const std::vector<Answer>& answers) {
  std::map<QString, QString> shown;
  if (const auto volume = volume_read(answers, kVolumeReadFirst).shown)
    shown[key::kVolumeField] = text(fixed_point(*volume, 2));
  for (const Answer& a : answers) {
    if (!a.clean) continue;
    const auto& v = a.values;
    switch (a.address) {
      case reg::kFlowRate:
        shown[key::kFlowField] = text(fixed_point(registers_to_float(v[0], v[1]), 6));
        break;
      case reg::kFlowVelocity:
        shown[key::kVelocityField] = text(fixed_point(registers_to_float(v[0], v[1]), 4));
        break;
      case reg::kDn:
        if (const auto dn = dn_text(v[0])) shown[key::kDnBox] = text(*dn);
        break;
      case reg::kCoeffKq:
        shown[key::kKqField] = text(coefficient_text(v[0]));
        break;
      case reg::kCoeffKf:
        shown[key::kKfField] = text(coefficient_text(v[0]));
        break;
      case reg::kFieldType:
        if (const auto row = field_type_row(v[0])) {
          shown[key::kFieldTypeBox] = text(row->name);
          shown[key::kFieldTypeFrequency] = text(row->frequency);
        }
        break;
      default:
        break;
    }
  }
  return shown;
}

// The first request of the pass that got no answer at all, after whose read
// Read All skips the rest; none when every request was answered somehow.
std::optional<std::size_t> first_unanswered(const std::vector<Answer>& answers) {
  for (std::size_t i = 0; i < answers.size(); ++i)
    if (answers[i].unanswered) return i;
  return std::nullopt;
}

// The place of a register's read among the seven reads of Read All.
int read_of_register(int address) {
  switch (address) {
    case reg::kFlowRate:
      return 0;
    case reg::kFlowVelocity:
      return 1;
    case reg::kVolumeInteger:
    case reg::kVolumeFraction:
      return 2;
    case reg::kDn:
      return 3;
    case reg::kCoeffKq:
      return 4;
    case reg::kCoeffKf:
      return 5;
    default:
      return 6;  // the field type
  }
}

// The place of the read that fills a field (of kCheckedFields).
int read_of_field(const QString& field) {
  const auto at = std::find(kCheckedFields.begin(), kCheckedFields.end(), field);
  return std::min(static_cast<int>(at - kCheckedFields.begin()), 6);
}

// The registers Read All asks for, in order, the volume read's as its
// answers make it ask, up to a request that got no answer at all.
bool expected_requests(const std::vector<Answer>& answers) {
  std::vector<int> wanted = {reg::kFlowRate, reg::kFlowVelocity};
  for (int address : volume_read(answers, kVolumeReadFirst).requests) wanted.push_back(address);
  for (int address : {reg::kDn, reg::kCoeffKq, reg::kCoeffKf, reg::kFieldType})
    wanted.push_back(address);
  if (const auto gaveUp = first_unanswered(answers))
    wanted.resize(std::min(wanted.size(), *gaveUp + 1));
  if (wanted.size() != answers.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i)
    if (answers[i].address != wanted[i]) return false;
  return true;
}

// The window's last read of the field failed (it wrote the failure to the
// console and left the field alone).
bool read_failed(Program& program, const char* field) {
  return !program.state().readings.value(field).failure.isEmpty();
}

int log_view_lines(Program& program) {
  if (!program.logwindow()) return -1;
  // Lines, not paragraphs: the area joins several lines into one paragraph.
  const QString shown = element_text(program.logwindow(), key::kOutputArea);
  return shown.isEmpty() ? 0 : static_cast<int>(shown.count('\n')) + 1;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  // The console log is not what is measured: send it away (the log view
  // still gets every line), or into the file SOAK_CONSOLE names, to look
  // into a mismatch; keep the results on standard error.
  const QByteArray consolePath = qgetenv("SOAK_CONSOLE");
  const int console = consolePath.isEmpty()
                          ? ::open("/dev/null", O_WRONLY)
                          : ::open(consolePath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(console, STDOUT_FILENO);
  QApplication app(argc, argv);
  const int passes = argc > 1 ? std::atoi(argv[1]) : kDefaultPasses;
  const int lateMs = argc > 2 ? std::atoi(argv[2]) : kLateMs;
  const int latePermille = argc > 3 ? std::atoi(argv[3]) : kLatePermille;
  const QString baud = argc > 4 ? QString(argv[4]) : QString(kBaud);
  // Warm-up: half the run. The log view reaches its bound after about 3100
  // passes (some 32 lines a pass), but its text document keeps the text of
  // dropped lines until it compacts its store, and that store settles only
  // after some 400000 lines have gone through it.
  const int warmUpPasses = passes / 2;

  raw_store()->setValue(setting::kMbtimeout.key, kTimeoutSeconds);
  raw_store()->setValue(setting::kLogviewmode.key, true);
  raw_store()->setValue(setting::kBaudRate.key, baud);
  SimMeterProcess meter({"--distinct-values", "--seed", "20261216", "--random-fault", "bad-crc:10",
                         "--random-fault", "garbage:10", "--random-fault", "exception:10:4",
                         "--random-fault", "silent:1", "--random-fault",
                         QString("late:%1:%2").arg(latePermille).arg(lateMs), "--random-fault",
                         QString("noise-burst:5:%1").arg(kNoiseBurstMs), "--random-fault",
                         QString("split:5:%1").arg(kSplitMs)});
  if (!meter.isRunning()) {
    std::fprintf(stderr, "the simulated meter did not start: %s\n",
                 qPrintable(meter.errorString()));
    return 1;
  }
  Program program;
  program.startUp();
  choose_port(program, meter.portPath());
  press(program, key::kConnectButton);
  if (!program.state().connectstatus() || !program.logwindow()) {
    std::fprintf(stderr, "could not connect with the log view open\n");
    return 1;
  }
  LogTail requestLog(meter.requestLogPath());
  LogTail answerLog(meter.answerLogPath());
  requestLog.newLines();
  answerLog.newLines();

  std::map<QString, QString> previous;  // what each field showed after the last pass
  for (const char* field : kCheckedFields) previous[field] = text_of(program, field);
  FaultCounts faults;
  long requests = 0;
  long mismatches = 0;
  long unexpectedRequests = 0;
  long lostAnswers = 0;
  long rssWarmUp = 0;
  long rssLeast = std::numeric_limits<long>::max();
  long rssMost = 0;
  QElapsedTimer timer;
  timer.start();

  std::vector<double> cleanPassMs;  // passes in which the meter spoiled nothing
  for (int pass = 1; pass <= passes; ++pass) {
    QElapsedTimer passTimer;
    passTimer.start();
    if (!consolePath.isEmpty()) {
      std::fflush(stdout);
      const QByteArray mark = "=== pass " + QByteArray::number(pass) + "\n";
      if (::write(STDOUT_FILENO, mark.constData(), static_cast<size_t>(mark.size())) < 0) return 1;
    }
    press(program, key::kReadAllButton);
    show_pending_output();
    QCoreApplication::processEvents();

    // Every request the meter received is in the request log by now; an
    // answer sent late may reach the answer log a little later.
    const int received = static_cast<int>(requestLog.newLines().size());
    std::vector<Answer> answers;
    QElapsedTimer wait;
    wait.start();
    while (static_cast<int>(answers.size()) < received && wait.elapsed() < kLogWaitMs) {
      const QStringList lines = answerLog.newLines();
      for (const QString& line : lines) answers.push_back(parse_answer(line));
      if (static_cast<int>(answers.size()) < received) QThread::msleep(1);
    }
    requests += received;
    const FaultCounts before = faults;
    for (const Answer& a : answers) faults.count(a.line);
    if (faults.total() == before.total()) cleanPassMs.push_back(passTimer.nsecsElapsed() / 1e6);
    if (!expected_requests(answers)) {
      ++unexpectedRequests;
      std::fprintf(stderr, "pass %d: unexpected requests:\n", pass);
      for (const Answer& a : answers) std::fprintf(stderr, "  %s\n", qPrintable(a.line));
    }

    // A field whose read the window took shows this pass's clean answer to
    // it; a field whose read failed keeps what it showed. A field that did
    // neither holds a value that was not its request's answer.
    const std::map<QString, QString> answered = shown_by(answers);
    // The reads after one that got no answer at all did not run.
    const auto gaveUp = first_unanswered(answers);
    const int lastRead = gaveUp ? read_of_register(answers[*gaveUp].address) : 6;
    for (const char* field : kCheckedFields) {
      const QString shown = text_of(program, field);
      const auto clean = answered.find(field);
      QString wanted;
      if (read_of_field(field) > lastRead) {
        wanted = previous[field];
      } else if (read_failed(program, field)) {
        wanted = previous[field];
        // The meter's answer came, but the window did not take it: for
        // instance noise was still on the line when it looked (the simulated
        // meter was held up within a noise burst for longer than the gap).
        if (shown == wanted && clean != answered.end()) ++lostAnswers;
      } else if (clean != answered.end()) {
        wanted = clean->second;
      } else {
        wanted = "(no clean answer: the read should have failed)";
      }
      previous[field] = shown;
      if (shown == wanted) continue;
      if (++mismatches <= kMismatchesShown) {
        std::fprintf(stderr, "pass %d: %s shows '%s', it should show '%s'\n", pass, field,
                     qPrintable(shown), qPrintable(wanted));
        for (const Answer& a : answers) std::fprintf(stderr, "  %s\n", qPrintable(a.line));
      }
    }

    if (pass == warmUpPasses) rssWarmUp = resident_kib();
    if (pass >= warmUpPasses) {
      rssLeast = std::min(rssLeast, resident_kib());
      rssMost = std::max(rssMost, resident_kib());
    }
    if (pass % kProgressEvery == 0 || pass == passes)
      std::fprintf(stderr,
                   "progress pass=%d requests=%ld mismatches=%ld rss_kib=%ld log_view_lines=%d "
                   "elapsed_s=%.0f\n",
                   pass, requests, mismatches, resident_kib(), log_view_lines(program),
                   timer.elapsed() / 1000.0);
  }

  const long rssEnd = resident_kib();
  double cleanPassMedianMs = 0;
  if (!cleanPassMs.empty()) {
    auto middle = cleanPassMs.begin() + static_cast<std::ptrdiff_t>(cleanPassMs.size() / 2);
    std::nth_element(cleanPassMs.begin(), middle, cleanPassMs.end());
    cleanPassMedianMs = *middle;
  }
  std::fprintf(stderr,
               "soak passes=%d baud=%s requests=%ld faults bad_crc=%ld garbage=%ld exception=%ld "
               "silent=%ld late=%ld noise_burst=%ld split=%ld | mismatches=%ld lost_answers=%ld "
               "unexpected_request_passes=%ld | rss_kib "
               "warm_up=%ld (pass %d) end=%ld growth=%ld least=%ld most=%ld | log_view_lines=%d "
               "bound=%d | clean_passes=%zu median_ms=%.1f | duration_s=%.0f\n",
               passes, qPrintable(baud), requests, faults.badCrc, faults.garbage, faults.exception,
               faults.silent, faults.late, faults.noiseBurst, faults.split, mismatches, lostAnswers,
               unexpectedRequests, rssWarmUp, warmUpPasses, rssEnd, rssEnd - rssWarmUp, rssLeast,
               rssMost, log_view_lines(program), kLogViewMaxLines, cleanPassMs.size(),
               cleanPassMedianMs, timer.elapsed() / 1000.0);
  return mismatches == 0 && unexpectedRequests == 0 ? 0 : 1;
}

/*
 * Spawns the simulator with its output and logs in a temporary directory and follows it through
 * pid_, ended_ and error_. The constructor builds the arguments, start() spawns the process, and
 * waitUntilReady() polls for the link or the printed address while watching for an early end.
 * Later the logs are read from their files on request. The child's exit status is collected only
 * in reap(), which isRunning(), waitForExit() and stop() all go through.
 */
#include "sim_meter_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kStartTimeoutMs = 5000;
constexpr int kStopTimeoutMs = 3000;
constexpr int kPollIntervalMs = 5;

}  // namespace

SimMeterProcess::SimMeterProcess(const QStringList& arguments)
    : SimMeterProcess(Transport::kTerminal, arguments) {}

// The class can be neither copied nor moved; returning the temporary directly constructs it in the
// caller's object.
SimMeterProcess SimMeterProcess::tcp(const QStringList& arguments) {
  return SimMeterProcess(Transport::kTcp, arguments);
}

SimMeterProcess SimMeterProcess::rtuTcp(const QStringList& arguments, int port) {
  return SimMeterProcess(Transport::kRtuTcp, arguments, port);
}

SimMeterProcess::SimMeterProcess(Transport transport, const QStringList& arguments, int port) {
  if (!directory_.isValid()) {
    error_ = "cannot create a temporary directory: " + directory_.errorString();
    return;
  }
  logPath_ = directory_.filePath("requests.log");
  answerLogPath_ = directory_.filePath("answers.log");
  QStringList all;
  if (transport == Transport::kTerminal) {
    linkPath_ = directory_.filePath("meter-port");
    all << "--link" << linkPath_;
  } else {
    all << (transport == Transport::kTcp ? "--tcp" : "--rtu-tcp")
        << "127.0.0.1:" + QString::number(port);
  }
  all << "--request-log" << logPath_ << "--answer-log" << answerLogPath_ << "--exit-with-parent";
  // The caller's arguments follow the fixed ones. When start() fails, error_ is already set and
  // there is nothing to wait for.
  if (start(all + arguments)) waitUntilReady(transport);
}

SimMeterProcess::~SimMeterProcess() { stop(); }

bool SimMeterProcess::start(const QStringList& arguments) {
  const QStringList all = QStringList{SIM_METER_PATH} + arguments;
  std::vector<std::string> storage;
  for (const QString& argument : all) storage.push_back(argument.toStdString());
  // argv points into the strings of `storage`, so `storage` must be complete first: growing it
  // later could move the strings and leave dangling pointers.
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const std::string out = directory_.filePath("stdout.txt").toStdString();
  const std::string err = directory_.filePath("stderr.txt").toStdString();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // With -1, reap() and stop() return early, so no wait or signal is ever sent to a process that
    // was not started.
    pid_ = -1;
    error_ = QString("cannot start %1: %2").arg(SIM_METER_PATH, std::strerror(rc));
    return false;
  }
  return true;
}

// Ready: on a terminal once the link exists, over TCP once the address line
// is printed whole.
bool SimMeterProcess::waitUntilReady(Transport transport) {
  const bool terminal = transport == Transport::kTerminal;
  QElapsedTimer timer;
  timer.start();
  while (terminal ? !QFileInfo::exists(linkPath_) : printedLine().isEmpty()) {
    // Checked on every turn, so a simulator that ends at once, say over a bad argument, is
    // reported without waiting out the full five seconds.
    if (reap(false)) {
      error_ = "sim_meter ended before it was ready: " + simulatorErrors();
      return false;
    }
    if (timer.elapsed() > kStartTimeoutMs) {
      // Set before stop(), because reap() fills error_ only while it is empty; this reason
      // therefore survives whatever exit status follows.
      error_ = QString("sim_meter made no %1 within %2 ms: %3")
                   .arg(terminal ? "link" : "address line")
                   .arg(kStartTimeoutMs)
                   .arg(simulatorErrors());
      stop();
      return false;
    }
    QThread::msleep(kPollIntervalMs);
  }
  if (!terminal) tcpAddress_ = printedLine();
  return true;
}

// The first line on the simulator's standard output, once it is complete.
QString SimMeterProcess::printedLine() const {
  QFile output(directory_.filePath("stdout.txt"));
  if (!output.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = output.readAll();
  const qsizetype end = text.indexOf('\n');
  return end < 0 ? QString() : QString::fromUtf8(text.left(end));
}

bool SimMeterProcess::isRunning() { return pid_ > 0 && !reap(false); }

// True once the process has ended (and been collected).
bool SimMeterProcess::reap(bool block) {
  // A collected pid may be given to another process, so it is not waited for again.
  if (pid_ <= 0 || ended_) return true;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  // With WNOHANG, 0 means that the child is still running.
  if (done == 0) return false;
  ended_ = true;
  // Only a nonzero exit code is recorded. Exit code 0 or an end by signal, such as the SIGTERM
  // from stop(), leaves error_ as it was.
  if (done == pid_ && WIFEXITED(status) && WEXITSTATUS(status) != 0 && error_.isEmpty()) {
    error_ = QString("sim_meter exited with status %1: %2")
                 .arg(WEXITSTATUS(status))
                 .arg(simulatorErrors());
  }
  return true;
}

bool SimMeterProcess::waitForExit(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  // The process is checked before the clock, so even a wait of 0 ms notices one that has already
  // ended.
  while (!reap(false)) {
    if (timer.elapsed() > milliseconds) return false;
    QThread::msleep(kPollIntervalMs);
  }
  return true;
}

void SimMeterProcess::stop() {
  // A child that is not yet collected keeps its pid, so after this check the signal cannot reach a
  // stranger. It also makes a second stop() harmless.
  if (pid_ <= 0 || reap(false)) return;
  kill(pid_, SIGTERM);
  if (waitForExit(kStopTimeoutMs)) return;
  kill(pid_, SIGKILL);
  // SIGKILL cannot be caught or ignored, so this wait may block; it also keeps the child from
  // staying a zombie.
  reap(true);
}

namespace {

QStringList linesOf(const QString& path) {
  QFile log(path);
  // A log that cannot be opened, for instance because it does not exist yet, reads as no entries.
  if (!log.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

QStringList SimMeterProcess::requests() const { return linesOf(logPath_); }

QStringList SimMeterProcess::answers() const { return linesOf(answerLogPath_); }

void SimMeterProcess::clearRequests() {
  // The simulator appends, so cutting the file here loses nothing it writes later.
  QFile log(logPath_);
  if (log.exists()) log.resize(0);
}

QString SimMeterProcess::simulatorErrors() const {
  QFile errors(directory_.filePath("stderr.txt"));
  if (!errors.open(QIODevice::ReadOnly)) return "(no error output)";
  const QString text = QString::fromUtf8(errors.readAll()).trimmed();
  return text.isEmpty() ? "(no error output)" : text;
}

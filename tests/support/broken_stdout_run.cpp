/*
 * Runs a program whose standard output is a pipe nobody reads, and reports how it ended along with
 * its standard error. The arguments and environment are first built as strings, then as the
 * pointer arrays that posix_spawn takes. The parent polls for the end until the time limit, kills
 * a program that is still running, and reads the error text back from a temporary file.
 */
#include "broken_stdout_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <QThread>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Entries in `extra` replace inherited variables of the same name. Each splits at its first '=',
// so "A=b=c" sets A to "b=c".
std::vector<std::string> environment_with(const QStringList& extra) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& entry : extra) {
    const qsizetype at = entry.indexOf('=');
    env.insert(entry.left(at), entry.mid(at + 1));
  }
  std::vector<std::string> entries;
  for (const QString& entry : env.toStringList()) entries.push_back(entry.toStdString());
  return entries;
}

// The pointers borrow from `texts`, which must outlive them unchanged; the closing null marks the
// end of the array for posix_spawn.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

QString ProcessEnd::describe() const {
  const QString end = !started ? QString("not started")
                      : exited ? QString("exit code %1").arg(exitCode)
                               : QString("signal %1").arg(signal);
  return end + "; standard error:\n" + errorOutput;
}

ProcessEnd run_with_broken_stdout(const QString& program, const QStringList& arguments,
                                  const QStringList& environment, int waitSeconds) {
  ProcessEnd end;
  QTemporaryFile errors;
  if (!errors.open()) return end;
  int ends[2];
  // Close-on-exec keeps the pipe's original descriptors out of the program; the copy made by dup2
  // lacks the flag and stays open as its standard output.
  if (::pipe2(ends, O_CLOEXEC) != 0) return end;
  ::close(ends[0]);  // the reader is gone before the program starts

  std::vector<std::string> argumentTexts = {program.toStdString()};
  for (const QString& argument : arguments) argumentTexts.push_back(argument.toStdString());
  std::vector<std::string> environmentTexts = environment_with(environment);
  std::vector<char*> argv = pointers_to(argumentTexts);
  std::vector<char*> envp = pointers_to(environmentTexts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors.handle(), STDERR_FILENO);
  // The test's own SIGPIPE disposition must not decide the program's.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[1]);
  if (spawned != 0) return end;
  end.started = true;

  int status = 0;
  pid_t reaped = 0;
  // Twenty polls of 50 ms make a second, so a waitSeconds of 3 allows 60 polls.
  for (int i = 0; i < waitSeconds * 20 && reaped == 0; ++i) {
    reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == 0) QThread::msleep(50);
  }
  if (reaped == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  // A program killed at the time limit normally shows exited false, exitCode -1 and signal
  // SIGKILL.
  end.exited = WIFEXITED(status);
  end.exitCode = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // The program wrote through a duplicate of this descriptor, which shares its file offset, so
  // reading must go back to the start.
  errors.seek(0);
  end.errorOutput = QString::fromUtf8(errors.readAll());
  return end;
}

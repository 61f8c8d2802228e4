#pragma once
// Standard output passed through a pipe, so that the log view window can show
// every line the process writes there: the console log, libmodbus's traffic
// trace (plain printf) and the Modbus logger's records alike. Every byte is
// also copied at once to the standard output the process had before, so a
// terminal or a service journal still keeps the whole log.
//
// Bytes that the original standard output does not take are dropped; once
// it is a pipe whose reader has gone (EPIPE), it gets no more copies. The
// receiver still gets every line.
//
// A reader thread empties the pipe: the GUI thread must never block on a full
// pipe because the window that would empty it runs on that same thread. The
// reader hands complete lines to the current receiver through queued
// invocations, which keep the order in which the lines were written.

#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class StdoutTee {
 public:
  using LineSink = std::function<void(const QString& line)>;

  // The one tee of the process (file descriptor 1 is one per process). It is
  // stopped when the process ends, after every byte has been passed on.
  static StdoutTee& instance();

  // Lines completed from now on go to `sink`, called on the receiver's
  // thread; lines written before are passed on to standard output only. The
  // tee starts at the first call, and takes descriptor 1 back if someone
  // pointed it elsewhere meanwhile. A later call replaces the receiver. The
  // receiver calls endCapture() before it is destroyed.
  void beginCapture(QObject* receiver, LineSink sink);
  // Stops handing lines to `receiver` (ignored if another took over).
  void endCapture(const QObject* receiver);

  // Flushes the C stream and waits until the reader has passed on every byte
  // written to standard output so far.
  void drain();

  // Gives descriptor 1 back to the original standard output, lets the reader
  // pass on what is left and joins it. The destructor calls it.
  void stop();

  ~StdoutTee();
  StdoutTee(const StdoutTee&) = delete;
  StdoutTee& operator=(const StdoutTee&) = delete;

 private:
  StdoutTee() = default;

  bool startLocked();
  void takeDescriptorLocked();
  bool descriptorIsOurs() const;
  void waitUntilPassedOn(std::unique_lock<std::mutex>& lock);
  void readLoop();
  bool readAvailable();
  void passOnLocked(const char* bytes, std::size_t count);
  void handOverLineLocked(const std::string& line);
  std::size_t unreadBytes() const;

  std::mutex mutex_;
  std::condition_variable passed_;
  std::thread reader_;
  int readEnd_ = -1;
  int writeEnd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  int realStdout_ = -1;
  bool stopping_ = false;
  std::string partialLine_;
  QObject* receiver_ = nullptr;
  LineSink sink_;
};

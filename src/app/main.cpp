#include <QApplication>
#include <csignal>

#include "app/program.h"

int main(int argc, char** argv) {
  // Standard output may be a pipe whose reader has gone (`flowtool | head -1`).
  // A write there must fail with EPIPE, which the console and the standard
  // output tee drop, instead of ending the program before it has stored its
  // settings.
  std::signal(SIGPIPE, SIG_IGN);
  QApplication application(argc, argv);
  Program program;
  program.startUp();
  return program.run();
}

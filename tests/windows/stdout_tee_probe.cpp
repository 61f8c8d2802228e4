// Writes a known sequence of lines through the standard output tee, the way
// the program does, and checks what the receiver got; its parent checks what
// reached the real standard output, the lines written at exit included.
//
//   stdout_tee_probe <lines>
// Exit code 0 when the receiver got exactly the lines written while it was
// the receiver, in order; 1 otherwise (the difference on standard error).

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <string>

#include "link/console.h"
#include "windows/stdout_tee.h"

namespace {

// Three ways the program's lines reach standard output: unflushed printf (the
// Modbus trace), a line in pieces, and the flushed console line.
void write_line(int number) {
  const std::string text = "line " + std::to_string(number);
  switch (number % 3) {
    case 0:
      std::printf("%s\n", text.c_str());
      break;
    case 1:
      std::fputs("line ", stdout);
      std::printf("%d\n", number);
      break;
    default:
      console_line(text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // As the window program does: a write into a pipe whose reader has gone
  // fails instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  QCoreApplication application(argc, argv);
  const int count = argc > 1 ? std::stoi(argv[1]) : 1000;

  StdoutTee& tee = StdoutTee::instance();
  // A window that was open and closed again: the tee runs from now on.
  {
    QObject closedWindow;
    tee.beginCapture(&closedWindow, [](const QString&) {});
    tee.endCapture(&closedWindow);
  }

  // Written in one piece right before the next capture begins: the pipe is
  // still full of these lines when it does, and none of them is the
  // receiver's.
  std::string before;
  for (int i = 1; i <= count; ++i) before += "before " + std::to_string(i) + "\n";
  std::fwrite(before.data(), 1, before.size(), stdout);

  QObject receiver;
  QStringList received;
  tee.beginCapture(&receiver, [&received](const QString& line) { received << line; });
  // Nothing is handed over until the GUI thread takes its posted calls; the
  // writes must not wait for that however many there are.
  QStringList expected;
  for (int i = 1; i <= count; ++i) {
    write_line(i);
    expected << QString("line %1").arg(i);
  }
  tee.drain();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  tee.endCapture(&receiver);

  for (int i = 1; i <= 3; ++i) std::printf("after %d\n", i);
  std::printf("last line, left in the C stream's buffer at exit\n");

  if (received == expected) return 0;
  std::fprintf(stderr, "receiver got %lld lines, expected %lld\n",
               static_cast<long long>(received.size()), static_cast<long long>(expected.size()));
  for (qsizetype i = 0; i < std::min(received.size(), expected.size()); ++i) {
    if (received[i] == expected[i]) continue;
    std::fprintf(stderr, "first difference at %lld: '%s' instead of '%s'\n",
                 static_cast<long long>(i), qPrintable(received[i]), qPrintable(expected[i]));
    break;
  }
  return 1;
}

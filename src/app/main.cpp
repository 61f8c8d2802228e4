#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/handlers/connection.h"
#include "app/program.h"
#include "link/console.h"
#include "version.h"

namespace {

constexpr const char* kUsage = "Usage: flowtool [--help | --version]\n";

// The window program takes its configuration from the settings store only.
// --help and --version are answered here, before the window toolkit starts,
// so that they work without a display; any other argument is refused.
// Returns the exit status, or -1 to go on and open the window.
int answer_arguments(int argc, char** argv) {
  if (argc < 2) return -1;
  const char* argument = argv[1];
  if (argc == 2 && (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)) {
    std::fputs(kUsage, stdout);
    std::fputs(
        "The flow meter's service tool: pick the serial port, the baud rate and the\n"
        "meter's address, connect, then read the identification and the measurements\n"
        "and read and write the four parameters. Every request, answer and failure is\n"
        "written to standard output. The settings are kept per user, in\n"
        "$XDG_CONFIG_HOME/Korvant/KLS Ondrix.conf (~/.config when XDG_CONFIG_HOME is\n"
        "not set). For scripts, see flowtool-cli.\n"
        "\n"
        "  --help     this text\n"
        "  --version  the program's version\n",
        stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argument, "--version") == 0) {
    std::fputs("flowtool " FLOWTOOL_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const bool known = std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
                     std::strcmp(argument, "--version") == 0;
  std::string refused;
  // A control character in the argument is shown escaped, so the message
  // stays one line and does not act on the terminal.
  for (const char* c = known ? argv[2] : argument; *c; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    refused += byte < 0x20 || byte == 0x7F ? std::string(escaped) : std::string(1, *c);
  }
  std::fprintf(stderr, "flowtool: unexpected argument '%s'\n%s", refused.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  console_line_buffered();
  if (const int status = answer_arguments(argc, argv); status >= 0) return status;
  // Standard output may be a pipe whose reader has gone (`flowtool | head -1`).
  // A write there must fail with EPIPE, which the console and the standard
  // output tee drop, instead of ending the program before it has stored its
  // settings.
  std::signal(SIGPIPE, SIG_IGN);
  start_port_scan();
  QApplication application(argc, argv);
  Program program;
  program.startUp();
  return program.run();
}

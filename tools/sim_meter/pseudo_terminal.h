#pragma once
// The simulated line: a pseudo-terminal whose slave end the tool opens as its
// serial port, and a stable symbolic link to that end.

#include <termios.h>

#include <string>

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Creates the pair, puts both ends in raw mode and keeps a handle on the
  // tool's end, so that the tool can close and reopen it without the line
  // hanging up. Returns false with a reason in `error`.
  bool open(std::string* error);
  // Closes both ends: the tool sees a hang-up.
  void close();

  int meterFd() const { return meterFd_; }
  // The speed that the tool last set on its end (B0 when it cannot be read).
  speed_t toolEndSpeed() const;
  // Milliseconds that one byte takes at the speed and framing that the tool
  // last set on its end; 0 when they cannot be read.
  double toolEndByteMs() const;
  // Reads and drops whatever the tool has written and the meter not yet read.
  void discardInput();
  const std::string& toolPath() const { return toolPath_; }

 private:
  int meterFd_ = -1;
  int toolEndFd_ = -1;
  std::string toolPath_;
};

// A symbolic link that is removed when it goes out of scope, if it still
// points where it was made to point.
class SymbolicLink {
 public:
  SymbolicLink() = default;
  ~SymbolicLink();
  SymbolicLink(const SymbolicLink&) = delete;
  SymbolicLink& operator=(const SymbolicLink&) = delete;

  // Makes `path` point to `target`; a stale symbolic link at `path` is
  // replaced, any other file is left alone and fails.
  bool create(const std::string& path, const std::string& target, std::string* error);
  void remove();

 private:
  std::string path_;
  std::string target_;
};

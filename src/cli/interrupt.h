#pragma once
// Ctrl-C (SIGINT) and SIGTERM set a flag instead of ending the program at
// once: a write sequence (write enable, value, read-back) then completes, a
// poll run ends with its summary, and a scan stops between probes. SIGPIPE
// is ignored, so that a closed reader shows as a failed write (see
// output.h) and the program can end quietly.

#include <chrono>

void install_signal_handling();
bool interrupted();
// Sleeps until `deadline`; returns early (false) on an interrupt.
bool sleep_until(std::chrono::steady_clock::time_point deadline);

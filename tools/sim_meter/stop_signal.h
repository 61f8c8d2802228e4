#pragma once
// Stop signals for the meter's loops: SIGTERM, SIGINT and SIGHUP only mark a
// stop, which the loops see through a descriptor they poll.

// Installs the handlers; false when that fails.
bool install_stop_signals();

// The descriptor that becomes readable once a stop signal arrived.
int stop_signal_fd();

bool stop_requested();

// Waits `milliseconds`; false as soon as a stop signal arrives.
bool wait_unless_stopped(double milliseconds);

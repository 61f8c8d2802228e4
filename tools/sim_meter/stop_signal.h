#pragma once
// Stop signals for the meter's loops: SIGTERM, SIGINT and SIGHUP only mark a
// stop, which the loops see through a descriptor they poll.

// Installs the handlers; false when that fails.
bool installStopSignals();

// The descriptor that becomes readable once a stop signal arrived.
int stopSignalFd();

bool stopRequested();

// Waits `milliseconds`; false as soon as a stop signal arrives.
bool waitUnlessStopped(double milliseconds);

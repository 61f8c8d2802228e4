#pragma once
// The wait for a quiet line. After a request failed, the rest of its answer,
// or a late answer, may still be coming; the next request goes out only once
// the line has been silent long enough that nothing more of it will come.
// Bytes that arrive meanwhile are read, thrown away and start the silence
// again, but the whole wait never passes a cap, so that a babbling line
// cannot hang the tool.

#include <chrono>

#include "link/line_wait.h"

class Line;

struct QuietLine {
  using Clock = std::chrono::steady_clock;

  bool pending = false;            // the next request (or the close) waits
  Clock::time_point lastActivity;  // when the line last carried bytes
  Clock::duration silence{};       // how long it must stay silent
  Clock::time_point cap;           // the wait ends here whatever comes
  // The longest the close of the port waits for the quiet line (the response
  // timeout of the request that failed); zero: the silence asked for.
  Clock::duration closeBound{};

  // From now on, the line must be silent for `silence`, waiting at most
  // `cap` in all. A longer silence already asked for stands.
  void expect(Clock::duration silence, Clock::duration cap);
  // Reads and discards what arrives on `fd` until the line has been silent
  // for the silence asked for (or the cap or `latest` has passed, or the
  // descriptor fails); afterwards nothing is pending. Does nothing when
  // nothing is. The wait goes through the line's waiter, which says what it
  // is for from `purpose` (its `until` is filled in here). A wait that the
  // waiter stops returns Stopped and leaves the quiet time owed: the next
  // request still waits it out.
  WaitEnd await(int fd, Line& line, WaitPurpose purpose,
                Clock::time_point latest = Clock::time_point::max());
  // The wait before the line is closed: what is owed of the silence, but
  // never past `closeBound` from now, as a wait of kind Close at
  // `baudRate`. Afterwards nothing is pending, even when it was stopped:
  // the line is going.
  void awaitBeforeClose(int fd, Line& line, int baudRate);
};

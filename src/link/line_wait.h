#pragma once
// Every wait of the link for bytes on a line goes through here: the wait for
// an answer, the wait for a quiet line after a failed request (also at the
// close). Whoever holds the line may hand it a waiter of its own, which keeps
// its program responsive meanwhile and may end the wait early when the
// operator asks; without one the wait blocks in poll(2) until it ends.

#include <chrono>

#include "result.h"

enum class WaitEnd {
  Readable,  // bytes arrived (or the descriptor reports a failure to read)
  TimedOut,  // the time given ran out
  Stopped,   // the waiter ended the wait early
};

// What a wait is for, so that a waiter can say so.
struct WaitPurpose {
  enum class Kind {
    Answer,     // the answer to a request just sent
    QuietLine,  // silence after a failed request, before the next one goes out
    Close,      // silence after a failed request, before the port is closed
  };
  Kind kind = Kind::Answer;
  int slave = 0;     // the slave of the request (none at a close)
  int function = 0;  // its Modbus function (none at a close)
  int address = 0;   // its first register
  int baudRate = 0;  // the line's rate; 0 where the transport frames itself (TCP)
  // When this wait ends at the latest.
  std::chrono::steady_clock::time_point until;
};

class LineWaiter {
 public:
  virtual ~LineWaiter() = default;
  // Waits until `fd` has bytes to read, `purpose.until` has passed, or the
  // waiter ends the wait. Called on the thread that uses the line.
  virtual WaitEnd waitReadable(int fd, const WaitPurpose& purpose) = 0;
};

// The plain wait: poll(2) until bytes arrive or the time is up.
WaitEnd poll_readable(int fd, std::chrono::steady_clock::time_point until);

// The failure of a request whose wait the waiter ended.
Failure stopped_by_operator();

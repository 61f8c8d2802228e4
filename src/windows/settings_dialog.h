#pragma once
// The Settings dialog: the response timeout, and the line framing reset.

class Program;

// Shows the modal dialog with the values loaded at start-up. Ok (or the Enter
// key) sets mbtimeout from the timeout box and resets the framing to 1 stop
// bit, 8 data bits, parity "N" and no software flow control; nothing else
// the dialog shows has an effect. Cancel and the close control change
// nothing. True when confirmed with Ok.
bool settings_window(Program& program);

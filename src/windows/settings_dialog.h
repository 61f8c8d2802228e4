#pragma once
// The Settings dialog: the response timeout, and the line framing reset.

class Program;

// True when confirmed with Ok.
bool settings_window(Program& program);

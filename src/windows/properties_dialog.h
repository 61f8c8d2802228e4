#pragma once
// The Properties dialog: the log-view switch, stored at once on Ok.

class Program;

// True when confirmed with Ok (logviewmode is then set and stored).
bool properties_window(Program& program);

#pragma once
// The Properties dialog: the log-view switch, stored at once on Ok.

class Program;

// Shows the modal dialog with the switch as it is now. Ok (or the Enter key)
// sets logviewmode to the check box, writes it through to the settings store
// at once and returns true; Cancel and the close control change nothing and
// return false.
bool properties_window(Program& program);

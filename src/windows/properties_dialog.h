#pragma once
// The Properties dialog: the log-view switch.

#include <optional>

class QWidget;

// Shows the modal dialog over `parent` with the switch as `logviewmode` has
// it. Ok (or the Enter key) returns the switch as the operator left it;
// Cancel and the close control return nothing. The dialog changes nothing
// itself: its caller sets the switch and stores it.
std::optional<bool> properties_window(bool logviewmode, QWidget* parent);

#pragma once
// What the operator asked for, in the words of the window that asked: status
// bar 1 names it while the program waits for the line on its behalf.

#include <QString>

#include "app/event_queue.h"

// "Flow Rate: Read" for a button of a labelled row, the button's text for
// another button, the entry's text for a menu entry, Disconnect for the
// Connect button of an open port.
QString wait_operation(const Event& event, bool connected);

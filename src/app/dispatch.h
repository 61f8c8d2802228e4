#pragma once
// The chain of alternatives that hands an event to its handler: the first
// that matches runs. Menu entries match by their key being contained in the
// event's name, everything else by the whole name.

#include "app/program.h"

// Runs the handler of the first matching alternative; false, with a warning
// on standard error, when none matches.
bool dispatch_to_handler(Program& program, const Event& event);

#pragma once
// Notes for whoever develops or tests the program: a slip that the program
// survives but that nobody would otherwise see, such as a lookup of an
// element key that no element has. They go to standard error, one line each;
// standard output is the operator's console log, and the program never stops
// for them.

#include <QString>

void warn(const QString& text);

#pragma once
// The About box: program, version and the system it runs on.

#include <QStringList>

class QWidget;

// The ten lines of the box, queried anew at each call: program name, version,
// six facts about the system and the machine, the runtime's version and the
// GUI toolkit's version. A fact the system reports as empty leaves its label
// alone on the line.
QStringList about_lines();

// Shows the lines in a message box over `parent` that can be dragged by any
// point, and returns when the operator dismisses it.
void show_about_box(QWidget* parent);

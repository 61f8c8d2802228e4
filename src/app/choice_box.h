#pragma once
// Widgets that the main window and the dialogs build alike.

#include <QComboBox>
#include <QFrame>
#include <QString>
#include <QStringList>

// A combo box showing `shown`. Typed text never becomes one of the choices.
// A read-only box that is to show a value outside its choices (a stored port
// the scan did not find) gets that value as an extra entry, so that it is the
// box's value.
// With `wideList` the open list is as wide as its longest choice, measured
// each time it opens (the port list changes with every update), so that a
// long device name shows whole.
QComboBox* make_choice_box(const QStringList& choices, const QString& shown, bool editable,
                           bool wideList = false);

// Makes `shown` the box's value by the same rule, for a box whose choices
// were just replaced.
void show_in_box(QComboBox* box, const QString& shown);

// A horizontal sunken line between groups of rows.
QFrame* make_separator();

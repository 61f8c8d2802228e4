#pragma once
// Sizes in characters, shared by the main window and the dialogs.

class QWidget;

// Width of a number of characters in a widget's font.
int chars_width(const QWidget* widget, int chars);

#pragma once
// The file choosers of the program's own windows (saving the log, parameter
// files, a trend's samples). They are modal windows like the dialogs, run
// through run_modal() so that a test can answer them; the toolkit's own
// dialog is used, not the desktop's, for the same reason.

#include <QString>
#include <optional>

class QWidget;

// The path the operator chose to save to, starting from `proposed` (a file
// name in the user's home directory, or a path); none when cancelled.
std::optional<QString> ask_save_path(QWidget* parent, const QString& title, const QString& proposed,
                                     const QString& filter);

// The existing file the operator chose to open; none when cancelled.
std::optional<QString> ask_open_path(QWidget* parent, const QString& title, const QString& filter);

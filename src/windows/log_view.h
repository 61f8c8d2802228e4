#pragma once
// The log view window beside the main window, showing the console log.

#include <QStringList>

#include "app/event_queue.h"

class QWidget;

// The log view keeps the most recent lines only, so that a session of many
// hours cannot exhaust memory; standard output keeps every line.
inline constexpr int kLogViewMaxLines = 100000;
// The output area keeps this many lines to a paragraph and drops the oldest
// paragraph whole: past the bound it holds between kLogViewMaxLines -
// kLogViewLinesPerBlock + 1 and kLogViewMaxLines lines.
inline constexpr int kLogViewLinesPerBlock = 16;

// Builds the log view window, shown at once; it neither places nor records
// it. From now on every line written to standard output is added to its
// output area; lines written before do not show in it. Past `maxLines` (a
// multiple of kLogViewLinesPerBlock) the oldest lines are dropped.
QWidget* logview_window(EventQueue& queue, int maxLines = kLogViewMaxLines);

// Moves `window` so that its left edge is at the right edge of `beside` and
// the top edges are level (frames included).
void place_beside(QWidget* window, const QWidget* beside);

// The lines the log view window holds, as they appeared on standard output.
QStringList log_view_lines(QWidget* window);

// Hands every line written to standard output so far to the log view window
// now, instead of on a later pass of the loop.
void show_pending_output();

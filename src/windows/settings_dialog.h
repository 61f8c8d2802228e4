#pragma once
// The Settings dialog: the response timeout, and the line framing reset.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/settings_table.h"

class QWidget;

// What the dialog shows: the scanned ports and the values loaded at
// start-up, not what the main window's boxes show now.
struct SettingsShown {
  QStringList comlist;
  QString comport;
  QList<int> baudRates;
  QString baudRate;
  int mbaddress = setting::kMbaddress.defaultValue;
  int mbtimeout = setting::kMbtimeout.defaultValue;
};

// Shows the modal dialog over `parent`. Ok (or the Enter key) returns the
// timeout box's value, a whole number of seconds within the box's range;
// nothing else the dialog shows is read. Cancel and the close control return
// nothing. The dialog changes nothing itself: its caller sets the timeout
// and, for a confirmed dialog, resets the line framing.
std::optional<int> settings_window(const SettingsShown& shown, QWidget* parent);

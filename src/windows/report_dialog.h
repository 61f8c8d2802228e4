#pragma once
// The commissioning report's dialog: who makes it, where, notes, the length
// of the measurement run, and where the parameters as found come from (a
// parameter file, or the first read of this connection). It only shows and
// returns what was confirmed; the program reads the file and the meter.

#include <QString>
#include <optional>

class QWidget;

struct ReportRequest {
  QString technician;
  QString site;
  QString notes;
  int seconds = 0;
  QString asFoundFile;  // empty: the first read of this connection
};

// `proposed` fills the boxes (the last request of this run, or the
// defaults). Ok returns the boxes as the operator left them; Cancel and the
// close control return nothing.
std::optional<ReportRequest> report_dialog(const ReportRequest& proposed, QWidget* parent);

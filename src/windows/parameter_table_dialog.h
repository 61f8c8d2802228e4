#pragma once
// A modal table of the four parameters for the parameter files: a
// comparison of a file with the meter, a restore's plan, a restore's
// result. Rows marked stand out (a difference, a write that failed).

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

struct ParameterTableRow {
  QStringList cells;
  bool marked = false;
};

// `objectName` names the window for tests; `intro` is shown above the
// table. With `askToProceed` the dialog has Ok and Cancel and its result
// says whether to go on; otherwise Ok alone closes it.
int show_parameter_table(QWidget* parent, const char* objectName, const QString& title,
                         const QString& intro, const QStringList& headers,
                         const std::vector<ParameterTableRow>& rows, bool askToProceed);

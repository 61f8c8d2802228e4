/*
 * Builds one modal window out of plain arguments, runs it and hands back its result code. Intro
 * text, table and buttons are stacked in a single column, and marked rows are set apart while the
 * table is filled. Nothing outlives the call, as the dialog is a local object that owns its
 * widgets.
 */
#include "windows/parameter_table_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/program_constants.h"
#include "windows/dialog_buttons.h"
#include "windows/modal.h"

int show_parameter_table(QWidget* parent, const char* objectName, const QString& title,
                         const QString& intro, const QStringList& headers,
                         const std::vector<ParameterTableRow>& rows, bool askToProceed) {
  QDialog dialog(parent);
  dialog.setObjectName(objectName);
  dialog.setWindowTitle(title);
  dialog.setWindowIcon(program_icon());
  auto* column = new QVBoxLayout(&dialog);
  auto* introLabel = new QLabel(intro);
  introLabel->setObjectName(element_key::kParameterIntro);
  introLabel->setTextFormat(Qt::PlainText);
  introLabel->setWordWrap(true);
  column->addWidget(introLabel);
  auto* table = new QTreeWidget;
  table->setObjectName(element_key::kParameterTable);
  table->setRootIsDecorated(false);
  table->setHeaderLabels(headers);
  table->setMinimumSize(560, 140);
  for (const ParameterTableRow& row : rows) {
    // Constructing the item with the table as parent also appends it, so rows appear in the order
    // given.
    auto* item = new QTreeWidgetItem(table, row.cells);
    if (!row.marked) continue;
    for (int c = 0; c < row.cells.size(); ++c) {
      QFont font = item->font(c);
      font.setBold(true);
      item->setFont(c, font);
      item->setForeground(c, QColor(0xb0, 0x00, 0x00));
    }
  }
  // Comes after the loop because the widths are measured from the rows already present.
  table->header()->resizeSections(QHeaderView::ResizeToContents);
  column->addWidget(table, 1);
  if (askToProceed) {
    column->addLayout(ok_cancel_row(&dialog));
  } else {
    auto* ok = new QPushButton(l_text("Ok"));
    ok->setObjectName(element_key::kOkButton);
    // The default button takes the Enter key, so Enter closes the window as a click does.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addStretch(1);
    column->addLayout(row);
  }
  return run_modal(dialog);
}

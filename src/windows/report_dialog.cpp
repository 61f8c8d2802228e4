/*
 * Collects the inputs of a report in a modal form. The constructor copies the proposed request
 * into the boxes, run_modal() lets the operator edit them, and request() copies them back into a
 * new request, but only after Ok. The proposed request is never modified.
 */
#include "windows/report_dialog.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/program_constants.h"
#include "device/report_gathering.h"
#include "windows/dialog_buttons.h"
#include "windows/file_dialog.h"
#include "windows/modal.h"

namespace {

class ReportDialog : public QDialog {
 public:
  ReportDialog(const ReportRequest& proposed, QWidget* parent) : QDialog(parent) {
    setObjectName(window_name::kReportDialog);
    setWindowTitle(l_text("report title"));
    setWindowIcon(program_icon());

    technician_ = line(element_key::kReportTechnician, proposed.technician);
    site_ = line(element_key::kReportSite, proposed.site);
    notes_ = new QPlainTextEdit(proposed.notes);
    notes_->setObjectName(element_key::kReportNotes);
    // Tab moves on to the next box; by default it would type a tab character into the notes.
    notes_->setTabChangesFocus(true);
    // Four text lines plus 12 pixels: with a line spacing of 15 the box is 72 pixels high.
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 4 + 12);
    seconds_ = new QSpinBox;
    seconds_->setObjectName(element_key::kReportSeconds);
    // The range goes before the value: a new spin box stops at 99 and would cut a larger proposal
    // down to that.
    seconds_->setRange(kReportRunSecondsMin, kReportRunSecondsMax);
    seconds_->setValue(proposed.seconds);

    // The file is chosen, never typed: an empty box is the first read.
    file_ = new QLineEdit(proposed.asFoundFile);
    file_->setObjectName(element_key::kReportAsFoundFile);
    file_->setReadOnly(true);
    file_->setClearButtonEnabled(true);
    file_->setPlaceholderText(l_text("report as found read"));
    auto* choose = new QPushButton(l_text("report choose file"));
    choose->setObjectName(element_key::kReportChooseFile);
    // Keeps Enter from opening the file dialog; push buttons in a QDialog are otherwise
    // auto-default.
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, [this] {
      // When no path comes back, the box keeps what it had.
      if (const auto path =
              ask_open_path(this, l_text("report file title"), l_text("parameters file filter")))
        file_->setText(*path);
    });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(choose);

    auto* form = new QFormLayout;
    form->addRow(l_text("report technician"), technician_);
    form->addRow(l_text("report site"), site_);
    form->addRow(l_text("report notes"), notes_);
    form->addRow(l_text("report seconds"), seconds_);
    form->addRow(l_text("report as found"), fileRow);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(ok_cancel_row(this));
    // Half as wide again as the layout asks for, so a hint of 400 gives 600. It must follow the
    // layout, which the hint is computed from.
    resize(sizeHint().width() * 3 / 2, sizeHint().height());
  }

  ReportRequest request() const {
    // The values are matched to ReportRequest's fields by position; swapping two of its strings
    // there would still compile and mix up the boxes.
    return {technician_->text(), site_->text(), notes_->toPlainText(), seconds_->value(),
            file_->text()};
  }

 private:
  static QLineEdit* line(const char* key, const QString& text) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(key);
    return edit;
  }

  QLineEdit* technician_ = nullptr;
  QLineEdit* site_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
  QSpinBox* seconds_ = nullptr;
  QLineEdit* file_ = nullptr;
};

}  // namespace

std::optional<ReportRequest> report_dialog(const ReportRequest& proposed, QWidget* parent) {
  ReportDialog dialog(proposed, parent);
  if (run_modal(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.request();
}

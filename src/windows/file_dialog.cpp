/*
 * Builds the toolkit's save and open dialogs and turns their outcome into an optional path. Both
 * askers set up their dialog and hand it to run_file_dialog(), which runs it modally and gives
 * none for a cancelled dialog or an empty selection.
 */
#include "windows/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "windows/modal.h"

namespace {

std::optional<QString> run_file_dialog(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (run_modal(dialog) != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return chosen.front();
}

}  // namespace

std::optional<QString> ask_save_path(QWidget* parent, const QString& title, const QString& proposed,
                                     const QString& filter) {
  // A bare "log.txt" resolves to the home directory, while an absolute "/tmp/log.txt" keeps its
  // own folder and ignores home.
  const QFileInfo where(QDir::home(), proposed);
  QFileDialog dialog(parent, title, where.absolutePath(), filter);
  dialog.setObjectName("save_file_dialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.selectFile(where.fileName());
  return run_file_dialog(dialog);
}

std::optional<QString> ask_open_path(QWidget* parent, const QString& title, const QString& filter) {
  QFileDialog dialog(parent, title, QDir::homePath(), filter);
  dialog.setObjectName("open_file_dialog");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return run_file_dialog(dialog);
}

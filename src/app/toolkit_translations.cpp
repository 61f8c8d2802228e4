#include "app/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

bool load_toolkit_translations(const QString& language) {
  // One translator for the process: a program started again in the same
  // process (as the tests do) replaces it instead of stacking another.
  static std::unique_ptr<QTranslator> installed;
  if (installed) QCoreApplication::removeTranslator(installed.get());
  installed = std::make_unique<QTranslator>();
  if (!installed->load(QLocale(language), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installed.reset();
    return false;
  }
  return QCoreApplication::installTranslator(installed.get());
}

#pragma once
// The toolkit's own texts (the file dialogs' labels and buttons, the Yes and
// No of a question) in the window's language, from the toolkit's translation
// files (Debian: qt6-translations-l10n). Without them those texts stay
// English, which is all the toolkit carries.

#include <QString>

// Loads the toolkit's translation for `language` ("ru", "en"), in place of
// one loaded before. False when no file was found; the texts then stay
// English and the program goes on.
bool load_toolkit_translations(const QString& language);

#pragma once
// Access to a window's elements by element key (the widget's objectName,
// named in app/element_keys.h). Handlers read and set the windows only
// through these, so a test drives the same widgets the way the event loop
// does. A key that no element of the window has changes nothing and gives a
// warning on standard error.

#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/event_queue.h"

class QLabel;

// The current values of the window's input elements: combo boxes deliver
// their text, spin boxes their number, line inputs their text, check boxes
// their state.
ElementValues element_values(QWidget* window);

// Sets the shown text of a label, button, line input or combo box. An
// editable combo box shows the text as typed; a read-only one selects it.
// A label given to tooltip_follows_text() takes the text as its tooltip too.
void set_element_text(QWidget* window, const QString& key, const QString& text);
QString element_text(QWidget* window, const QString& key);

// Replaces the choices of a combo box; the shown text is kept.
void set_element_choices(QWidget* window, const QString& key, const QStringList& choices);

// The label shows its whole text in its tooltip from now on, also where the
// label is too narrow for it.
void tooltip_follows_text(QLabel* label);

// Every tooltip of the program shows its text as plain text: a typed value
// or a text from the meter inside it is never taken for markup. Installed
// once for the whole application; the tooltips themselves stay plain text.
void show_tooltips_as_plain_text();

// The active language table's text for a key, as a window text.
QString l_text(const char* key);

// Warns that the window has no element of that key, or none of that type.
void warn_missing_element(const QWidget* window, const QString& key, const char* type);

// The element of type T with this key, or none (with a warning).
template <typename T>
T* element(QWidget* window, const QString& key) {
  if (!window) return nullptr;
  if (auto* found = window->findChild<T*>(key)) return found;
  warn_missing_element(window, key, T::staticMetaObject.className());
  return nullptr;
}

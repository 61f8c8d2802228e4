#include "app/elements.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "app/choice_box.h"
#include "language_dicts.h"

ElementValues element_values(QWidget* window) {
  ElementValues values;
  if (!window) return values;
  for (auto* combo : window->findChildren<QComboBox*>())
    if (!combo->objectName().isEmpty()) values[combo->objectName()] = combo->currentText();
  for (auto* spin : window->findChildren<QSpinBox*>())
    if (!spin->objectName().isEmpty()) values[spin->objectName()] = spin->value();
  for (auto* check : window->findChildren<QCheckBox*>())
    if (!check->objectName().isEmpty()) values[check->objectName()] = check->isChecked();
  for (auto* edit : window->findChildren<QLineEdit*>()) {
    // The line input inside a combo box or a spin box is part of that box.
    QWidget* owner = edit->parentWidget();
    if (edit->objectName().isEmpty() || qobject_cast<QComboBox*>(owner) ||
        qobject_cast<QAbstractSpinBox*>(owner))
      continue;
    values[edit->objectName()] = edit->text();
  }
  return values;
}

void set_element_text(QWidget* window, const QString& key, const QString& text) {
  if (auto* combo = element<QComboBox>(window, key)) {
    if (combo->isEditable()) {
      combo->setCurrentIndex(combo->findText(text));
      combo->setEditText(text);
    } else {
      combo->setCurrentText(text);
    }
  } else if (auto* label = element<QLabel>(window, key)) {
    label->setText(text);
  } else if (auto* edit = element<QLineEdit>(window, key)) {
    edit->setText(text);
  } else if (auto* button = element<QAbstractButton>(window, key)) {
    button->setText(text);
  } else if (auto* area = element<QPlainTextEdit>(window, key)) {
    area->setPlainText(text);
  }
}

QString element_text(QWidget* window, const QString& key) {
  if (auto* combo = element<QComboBox>(window, key)) return combo->currentText();
  if (auto* label = element<QLabel>(window, key)) return label->text();
  if (auto* edit = element<QLineEdit>(window, key)) return edit->text();
  if (auto* button = element<QAbstractButton>(window, key)) return button->text();
  if (auto* area = element<QPlainTextEdit>(window, key)) return area->toPlainText();
  return {};
}

void set_element_choices(QWidget* window, const QString& key, const QStringList& choices) {
  auto* combo = element<QComboBox>(window, key);
  if (!combo) return;
  const QString shown = combo->currentText();
  combo->clear();
  combo->addItems(choices);
  // The shown value stays, also when the new choices lack it (a port that is
  // not in the system's list, such as a pseudo-terminal).
  show_in_box(combo, shown);
}

int element_position(QWidget* window, const QString& key) {
  auto* combo = element<QComboBox>(window, key);
  return combo ? combo->findText(combo->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive)
               : -1;
}

QString l_text(const char* key) { return QString::fromStdString(l()[key]); }

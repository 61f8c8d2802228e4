/*
 * Reads and writes widgets found by objectName, trying the widget types one after another with
 * qobject_cast. Lookups of a single key go through element(), which yields null when nothing fits,
 * and the callers here then change nothing. tooltip_follows_text() leaves a property on a label
 * that set_element_text() checks later. Apart from these, an application-wide event filter draws
 * the tooltips and l_text() fetches language texts.
 */
#include "app/elements.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextDocument>
#include <QToolTip>

#include "app/choice_box.h"
#include "app/warning.h"
#include "language_dicts.h"

namespace {

constexpr char kTooltipFollowsText[] = "tooltipFollowsText";

// Shows a widget's tooltip converted from plain text, so that Qt's guess at
// rich text never applies to it.
class PlainToolTips : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // False leaves the event to Qt's normal handling. The filter sits on the application, so
    // events of other types and other objects pass through here too.
    if (event->type() != QEvent::ToolTip) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->toolTip().isEmpty()) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    // The conversion escapes markup characters, so a "<b>" in the text is shown as those three
    // characters, and line breaks are kept.
    QToolTip::showText(help->globalPos(),
                       Qt::convertFromPlainText(widget->toolTip(), Qt::WhiteSpaceNormal), widget,
                       QRect(), widget->toolTipDuration());
    // True ends the handling here; otherwise the widget would go on to show its own, unconverted
    // tooltip.
    return true;
  }
};

// The element with this key, whatever its type, or none (with a warning).
QWidget* any_element(QWidget* window, const QString& key) { return element<QWidget>(window, key); }

}  // namespace

// If two widgets share a key, the one written last stays, in the order combo box, spin box, check
// box, line input. Widgets without an objectName are left out.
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
  QWidget* target = any_element(window, key);
  if (auto* combo = qobject_cast<QComboBox*>(target)) {
    if (combo->isEditable()) {
      // The index goes first because setting it overwrites the edit text. With choices "1" and "2"
      // and the text "7", findText() gives -1, which deselects the old choice, and then "7" is put
      // in.
      combo->setCurrentIndex(combo->findText(text));
      combo->setEditText(text);
    } else {
      // Selects a matching entry; without one, the selection stays as it was.
      combo->setCurrentText(text);
    }
  } else if (auto* label = qobject_cast<QLabel*>(target)) {
    label->setText(text);
    if (label->property(kTooltipFollowsText).toBool()) label->setToolTip(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(target)) {
    edit->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
    button->setText(text);
  } else if (auto* area = qobject_cast<QPlainTextEdit*>(target)) {
    area->setPlainText(text);
  }
}

QString element_text(QWidget* window, const QString& key) {
  QWidget* source = any_element(window, key);
  if (auto* combo = qobject_cast<QComboBox*>(source)) return combo->currentText();
  if (auto* label = qobject_cast<QLabel*>(source)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(source)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(source)) return button->text();
  if (auto* area = qobject_cast<QPlainTextEdit*>(source)) return area->toPlainText();
  return {};
}

void set_element_choices(QWidget* window, const QString& key, const QStringList& choices) {
  auto* combo = element<QComboBox>(window, key);
  if (!combo) return;
  // Must be read before clear(), which drops the shown text; addItems() would then leave the first
  // new choice selected.
  const QString shown = combo->currentText();
  combo->clear();
  combo->addItems(choices);
  // The shown value stays, also when the new choices lack it (a port that is
  // not in the system's list, such as a pseudo-terminal).
  show_in_box(combo, shown);
}

// Later changes reach the tooltip through set_element_text(); a direct setText() on the label does
// not update it.
void tooltip_follows_text(QLabel* label) {
  label->setProperty(kTooltipFollowsText, true);
  label->setToolTip(label->text());
}

void warn_missing_element(const QWidget* window, const QString& key, const char* type) {
  const QString where = "window '" + window->objectName() + "'";
  // A hit here means that the key exists on another type, for example a label asked for as a
  // QComboBox.
  if (window->findChild<QObject*>(key))
    warn(where + " has no " + type + " with the element key '" + key + "'");
  else
    warn(where + " has no element with the key '" + key + "'");
}

void show_tooltips_as_plain_text() {
  static PlainToolTips* filter = nullptr;
  // Without an application object nothing is installed, and a later call can still do it. A
  // repeated call adds no second filter.
  if (filter || !qApp) return;
  filter = new PlainToolTips(qApp);
  qApp->installEventFilter(filter);
}

QString l_text(const char* key) { return QString::fromStdString(l()[key]); }

#include "app/choice_box.h"

QComboBox* make_choice_box(const QStringList& choices, const QString& shown, bool editable) {
  auto* box = new QComboBox;
  box->setEditable(editable);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(choices);
  show_in_box(box, shown);
  return box;
}

void show_in_box(QComboBox* box, const QString& shown) {
  if (!box->isEditable() && !shown.isEmpty() && box->findText(shown) < 0) box->addItem(shown);
  box->setCurrentIndex(box->findText(shown));
  if (box->isEditable()) box->setEditText(shown);
}

QFrame* make_separator() {
  auto* rule = new QFrame;
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  return rule;
}

#include "app/choice_box.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <algorithm>

namespace {

// Measures its list when it opens, not when it is made: the list's view is
// built only then, which keeps it out of the program's start-up. The width
// is the longest choice's text (the view's own size hint gives the menu-like
// list of some styles only the box's width), its frame, a scroll bar and two
// characters for the item's margins.
class WideListBox : public QComboBox {
 public:
  void showPopup() override {
    QAbstractItemView* list = view();
    const QFontMetrics metrics = list->fontMetrics();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
      widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    list->setMinimumWidth(widest + 2 * list->frameWidth() +
                          list->verticalScrollBar()->sizeHint().width() +
                          2 * metrics.averageCharWidth());
    QComboBox::showPopup();
  }
};

}  // namespace

QComboBox* make_choice_box(const QStringList& choices, const QString& shown, bool editable,
                           bool wideList) {
  auto* box = wideList ? new WideListBox : new QComboBox;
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

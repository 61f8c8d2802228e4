#include "app/main_window.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/char_width.h"
#include "app/choice_box.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window_layout.h"
#include "app/menus.h"
#include "app/program_constants.h"
#include "device/choice_tables.h"

namespace {

QStringList choices_of(Choices choices, const MainWindowInit& init) {
  QStringList list;
  switch (choices) {
    case Choices::None:
      break;
    case Choices::Ports:
      list = init.comlist;
      break;
    case Choices::BaudRates:
      for (int rate : init.baudRatelist) list << QString::number(rate);
      break;
    case Choices::Dn:
      for (auto text : dn_type) list << QString::fromUtf8(text.data(), text.size());
      break;
    case Choices::FieldType:
      for (const auto& row : field_type)
        list << QString::fromUtf8(row.name.data(), row.name.size());
      break;
  }
  return list;
}

QString initial_text(const ElementSpec& spec, const MainWindowInit& init) {
  const QString key = spec.key ? spec.key : "";
  if (key == element_key::kPortBox) return init.comport;
  if (key == element_key::kBaudBox) return init.baudRate;
  if (spec.textKey) return l_text(spec.textKey);
  return spec.literal ? QString::fromUtf8(spec.literal) : QString();
}

QComboBox* make_combo(const ElementSpec& spec, const MainWindowInit& init) {
  // A stored port that the scan did not find (a pseudo-terminal, an
  // unplugged adapter) is still the port box's value, so a connection
  // attempt without a new choice uses it.
  // A long device name does not fit the box's width: show it whole in the
  // tooltip and in the open list.
  auto* combo = make_choice_box(choices_of(spec.choices, init), initial_text(spec, init),
                                spec.kind == ElementKind::EditableCombo, true);
  // The DN and field-type boxes show meter values: their tooltip says where
  // and when the value was read instead.
  if (spec.choices != Choices::Dn && spec.choices != Choices::FieldType) {
    combo->setToolTip(combo->currentText());
    QObject::connect(combo, &QComboBox::currentTextChanged, combo, &QWidget::setToolTip);
  }
  if (spec.width > 0) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(spec.width);
    combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  return combo;
}

// The buttons of the value rows stand in one column: each row's part before
// them is as wide as the widest (the sizes in characters stay).
void put_buttons_in_one_column(const QList<QWidget*>& valueParts) {
  int width = 0;
  for (QWidget* part : valueParts) {
    part->ensurePolished();
    width = std::max(width, part->sizeHint().width());
  }
  for (QWidget* part : valueParts) part->setFixedWidth(width);
}

}  // namespace

MainWindow::MainWindow(EventQueue& queue, const MainWindowInit& init) : queue_(queue) {
  setObjectName(window_name::kMainWindow);
  setWindowTitle(PROGRAMM_NAME);
  setWindowIcon(program_icon());
  buildMenuBar(init.language);
  buildRows(init);
  buildContextMenu();
}

void MainWindow::buildMenuBar(const QString& language) {
  for (const MenuDef& def : menu_def()) fillMenu(menuBar()->addMenu(def.title), def, language);
}

void MainWindow::fillMenu(QMenu* menu, const MenuDef& def, const QString& language) {
  menu->setTearOffEnabled(false);
  for (const QString& entry : def.entries) {
    if (entry == "---") {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(menu_entry_text(entry));
    const QString eventKey = entry.section("::", 1);
    if (eventKey.isEmpty()) {
      action->setEnabled(false);  // a note
      continue;
    }
    action->setObjectName(eventKey);
    // The language entries show which language is stored for the next start.
    if (eventKey.contains(element_key::kLanguageEntry)) {
      action->setCheckable(true);
      action->setChecked(eventKey == language_entry_key(language));
    }
    connect(action, &QAction::triggered, this, [this, entry] { queue_.post(this, entry); });
  }
  for (const MenuDef& submenu : def.submenus)
    fillMenu(menu->addMenu(submenu.title), submenu, language);
}

void MainWindow::buildContextMenu() {
  QWidget* area = centralWidget();
  area->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(area, &QWidget::customContextMenuRequested, this, [this, area](const QPoint& at) {
    QMenu menu(this);
    menu.setObjectName(window_name::kContextMenu);
    for (const QString& entry : right_click_menu())
      connect(menu.addAction(entry), &QAction::triggered, this,
              [this, entry] { queue_.post(this, entry); });
    menu.exec(area->mapToGlobal(at));
  });
}

void MainWindow::buildRows(const MainWindowInit& init) {
  auto* central = new QWidget;
  auto* column = new QVBoxLayout(central);
  // What stands before the buttons of each value row, in a box of its own,
  // so that all of these boxes can be given one width.
  QList<QWidget*> valueParts;
  for (const LayoutRow& row : main_window_layout()) {
    auto* line = new QHBoxLayout;
    QHBoxLayout* part = line;
    if (row.valueRow) {
      auto* box = new QWidget;
      part = new QHBoxLayout(box);
      part->setContentsMargins(0, 0, 0, 0);
      line->addWidget(box);
      valueParts << box;
    }
    bool stretches = false;
    for (const ElementSpec& spec : row.elements) {
      if (spec.kind == ElementKind::Button && part != line) {
        part->addStretch(1);
        part = line;
      }
      part->addWidget(buildElement(spec, init), spec.stretch ? 1 : 0);
      stretches = stretches || spec.stretch || spec.kind == ElementKind::Separator;
    }
    if (!stretches) line->addStretch(1);
    column->addLayout(line);
  }
  put_buttons_in_one_column(valueParts);
  setCentralWidget(central);
}

QWidget* MainWindow::buildElement(const ElementSpec& spec, const MainWindowInit& init) {
  QWidget* widget = nullptr;
  switch (spec.kind) {
    case ElementKind::Text: {
      auto* label = new QLabel(initial_text(spec, init));
      // Texts from the meter and typed texts are never taken for markup.
      label->setTextFormat(Qt::PlainText);
      if (spec.width > 0) label->setFixedWidth(chars_width(label, spec.width));
      widget = label;
      break;
    }
    case ElementKind::Button: {
      auto* button = new QPushButton(l_text(spec.textKey));
      button->setAutoDefault(false);
      const QString key = spec.key;
      connect(button, &QPushButton::clicked, this, [this, key] { queue_.post(this, key); });
      widget = button;
      break;
    }
    case ElementKind::StopButton: {
      // The wait that shows it connects it (app/window_waiter.h).
      auto* button = new QPushButton(l_text(spec.textKey));
      button->setAutoDefault(false);
      button->setFocusPolicy(Qt::NoFocus);
      button->hide();
      widget = button;
      break;
    }
    case ElementKind::ReadOnlyCombo:
    case ElementKind::EditableCombo:
      widget = make_combo(spec, init);
      break;
    case ElementKind::SpinBox: {
      auto* spin = new QSpinBox;
      spin->setRange(setting::kMbaddress.min, setting::kMbaddress.max);
      spin->setValue(init.mbaddress);
      spin->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
      widget = spin;
      break;
    }
    case ElementKind::DisabledInput:
    case ElementKind::Input: {
      auto* edit = new QLineEdit;
      edit->setReadOnly(spec.kind == ElementKind::DisabledInput);
      edit->setFixedWidth(chars_width(edit, spec.width) + 8);
      widget = edit;
      break;
    }
    case ElementKind::Separator:
      widget = make_separator();
      break;
    case ElementKind::StatusBar: {
      auto* bar = new QLabel(initial_text(spec, init));
      // A failure's text may hold what the operator typed: never markup.
      bar->setTextFormat(Qt::PlainText);
      bar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      // A long port name does not fit status bar 2: the whole text shows in
      // the tooltip.
      tooltip_follows_text(bar);
      const int width = chars_width(bar, spec.width);
      if (spec.stretch)
        bar->setMinimumWidth(width);
      else
        bar->setFixedWidth(width);
      widget = bar;
      break;
    }
  }
  if (spec.key) widget->setObjectName(spec.key);
  return widget;
}

void MainWindow::closeEvent(QCloseEvent* event) { defer_close_to_loop(this, event, queue_); }

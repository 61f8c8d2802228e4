/*
 * Acts on the main window's widgets by element key. press() and choose_menu_entry() dispatch the
 * pending events before they return, while choose_port() and type_into() only change the widget. A
 * failed Qt Test check returns from the helper alone, so the calling test goes on unless it looks
 * at the failure itself.
 */
#include "program_driver.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/menus.h"
#include "settings_fixture.h"

namespace key = element_key;

void clear_settings_store() { store_settings({}); }

std::unique_ptr<Program> start_program(const QVariantMap& stored) {
  store_settings(stored);
  auto program = std::make_unique<Program>();
  program->startUp();
  return program;
}

void press(Program& program, const QString& key) {
  auto* button = element<QPushButton>(program.mainwindow(), key);
  QVERIFY2(button, qPrintable("no button " + key));
  QTest::mouseClick(button, Qt::LeftButton);
  program.dispatchPending();
}

void choose_menu_entry(Program& program, const char* entryKey) {
  for (const MenuDef& menu : menu_def()) {
    for (const QString& entry : all_entries(menu)) {
      // The entry only has to contain the key; the first match in menu order is posted with its
      // whole text.
      if (!entry.contains(entryKey)) continue;
      program.queue().post(program.mainwindow(), entry);
      program.dispatchPending();
      return;
    }
  }
  QFAIL(qPrintable(QString("no menu entry ") + entryKey));
}

void choose_port(Program& program, const QString& name) {
  auto* box = element<QComboBox>(program.mainwindow(), key::kPortBox);
  QVERIFY(box);
  // A read-only box ignores setCurrentText() for a name it does not list, so the name is added
  // first.
  if (box->findText(name) < 0) box->addItem(name);
  box->setCurrentText(name);
  QCOMPARE(box->currentText(), name);
}

void type_into(Program& program, const QString& key, const QString& text) {
  set_element_text(program.mainwindow(), key, text);
}

QString text_of(Program& program, const QString& key) {
  return element_text(program.mainwindow(), key);
}

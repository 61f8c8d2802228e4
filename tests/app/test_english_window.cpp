// The language menu and the English window: the choice is stored only when
// the operator makes it and applies from the next start; started in English,
// every text the windows show comes from the English table.

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/settings_table.h"
#include "console_capture.h"
#include "language_dicts.h"
#include "program_driver.h"
#include "settings_fixture.h"
#include "windows/about_box.h"
#include "windows/modal.h"

namespace key = element_key;

namespace {

// Cyrillic letters in a text, apart from the Kf label's first letter, which
// the English table keeps as the Cyrillic Es of its key.
bool has_cyrillic(const QString& text) {
  static const QRegularExpression cyrillic("[\\x{0400}-\\x{04FF}]");
  return text != QString("\u0421oefficient Kf") && text.contains(cyrillic);
}

// Every text a window shows: labels, buttons, check boxes, its title, and
// the menus' titles and entries. The entry that names Russian in its own
// words is the one Russian text an English window shows.
QStringList shown_texts(QWidget* window) {
  QStringList texts{window->windowTitle()};
  for (auto* label : window->findChildren<QLabel*>()) texts << label->text();
  for (auto* button : window->findChildren<QAbstractButton*>()) texts << button->text();
  for (auto* action : window->findChildren<QAction*>())
    if (action->objectName() != "_key_language_ru_") texts << action->text();
  for (auto* menu : window->findChildren<QMenu*>()) texts << menu->title();
  return texts;
}

QAction* menu_action(Program& program, const QString& eventKey) {
  return program.mainwindow()->menuBar()->findChild<QAction*>(eventKey);
}

void expect_english(const QStringList& texts, const QString& where) {
  for (const QString& text : texts)
    QVERIFY2(!has_cyrillic(text), qPrintable(where + " shows '" + text + "'"));
}

}  // namespace

class TestEnglishWindow : public QObject {
  Q_OBJECT

 private slots:
  void init() { select_language("ru"); }
  void cleanup() { select_language("ru"); }

  void language_choice_applies_from_the_next_start() {
    {
      auto program = start_program();
      QVERIFY(menu_action(*program, "_key_language_ru_")->isChecked());
      QVERIFY(!menu_action(*program, "_key_language_en_")->isChecked());
      QVERIFY(!stored_value(setting::kLanguage.key).isValid());  // read, never written by itself
      // The menu says when a choice takes effect.
      bool noted = false;
      for (auto* action : program->mainwindow()->menuBar()->findChildren<QAction*>())
        noted =
            noted || (action->text() == "Действует со следующего запуска" && !action->isEnabled());
      QVERIFY(noted);

      choose_menu_entry(*program, "_key_language_en_");
      QCOMPARE(stored_value(setting::kLanguage.key).toString(), QString("en"));
      QVERIFY(menu_action(*program, "_key_language_en_")->isChecked());
      QVERIFY(!menu_action(*program, "_key_language_ru_")->isChecked());
      // This run keeps its language.
      QCOMPARE(text_of(*program, key::kReadFlowButton), QString("Прочитать"));
      QCOMPARE(text_of(*program, key::kStatusBar), QString("Язык: English, со следующего запуска"));
      press(*program, key::kExit);
    }
    Program next;
    next.startUp();
    QCOMPARE(text_of(next, key::kReadFlowButton), QString("Read"));
    QVERIFY(menu_action(next, "_key_language_en_")->isChecked());

    // Back to Russian, stored as chosen.
    choose_menu_entry(next, "_key_language_ru_");
    QCOMPARE(stored_value(setting::kLanguage.key).toString(), QString("ru"));
    QCOMPARE(text_of(next, key::kStatusBar), QString("Language: Русский, from the next start"));
  }

  void english_window_shows_only_english_texts() {
    auto program =
        start_program({{setting::kLanguage.key, "en"}, {setting::kLogviewmode.key, true}});
    MainWindow* window = program->mainwindow();
    QCOMPARE(text_of(*program, key::kConnectButton), QString("Connect"));
    QCOMPARE(text_of(*program, key::kReadAllButton), QString("Read All"));
    QCOMPARE(text_of(*program, key::kStatusBar2), QString("Disconnect"));
    QCOMPARE(window->menuBar()->actions().first()->text(), QString("File"));
    expect_english(shown_texts(window), "the main window");
    expect_english(shown_texts(program->logwindow()), "the log view");
    expect_english(about_lines(), "the About box");
    // A field's tooltip before any read.
    QCOMPARE(window->findChild<QWidget*>(key::kFlowField)->toolTip(),
             QString("Not read from the meter yet"));

    for (const char* entry : {key::kPropertiesEntry, key::kSettingsEntry}) {
      QStringList dialogTexts;
      set_next_modal_answer([&dialogTexts](QDialog& dialog) {
        dialogTexts = shown_texts(&dialog);
        dialog.reject();
      });
      choose_menu_entry(*program, entry);
      QVERIFY(!dialogTexts.isEmpty());
      expect_english(dialogTexts, entry);
    }
  }

  void unknown_stored_language_starts_in_russian() {
    ConsoleCapture console;
    auto program = start_program({{setting::kLanguage.key, "fr"}});
    QCOMPARE(text_of(*program, key::kReadFlowButton), QString("Прочитать"));
    QCOMPARE(console.consoleLines(),
             QStringList{QString("settings: %1 holds 'fr', not ru or en; using the default ru")
                             .arg(setting::kLanguage.key)});
  }
};

QTEST_MAIN(TestEnglishWindow)
#include "test_english_window.moc"

#pragma once
// The program's main window, built from its layout table. Its buttons, menus
// and close control only put events into the program's queue.

#include <QMainWindow>
#include <QStringList>

#include "app/event_queue.h"
#include "app/settings_table.h"

struct MainWindowInit {
  QStringList comlist;
  QString comport;
  QString baudRate;
  int mbaddress = setting::kMbaddress.defaultValue;
  QList<int> baudRatelist;
  QString language;  // the stored language choice, ticked in its menu
};

class QMenu;

class MainWindow : public QMainWindow {
 public:
  MainWindow(EventQueue& queue, const MainWindowInit& init);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenuBar(const QString& language);
  void fillMenu(QMenu* menu, const struct MenuDef& def, const QString& language);
  void buildContextMenu();
  void buildRows(const MainWindowInit& init);
  QWidget* buildElement(const struct ElementSpec& spec, const MainWindowInit& init);

  EventQueue& queue_;
};

// The log view window open while the program connects to the simulated meter
// and reads from it: the console lines, the Modbus logger's record and
// libmodbus's traffic trace all show, in the order written, and the terminal
// the program was started from gets the same lines.

#include <QTest>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/settings_table.h"
#include "console_capture.h"
#include "link/modbus_logger.h"
#include "program_driver.h"
#include "sim_meter_process.h"
#include "window_fixture.h"
#include "windows/log_view.h"

namespace key = element_key;

class TestLogViewTraffic : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { drop_size_hint_warnings(); }
  void connect_and_read_show_in_the_order_written();
};

void TestLogViewTraffic::connect_and_read_show_in_the_order_written() {
  SimMeterProcess meter({"--set", "4112=16712", "--set", "4113=0"});  // flow rate 12.5
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusLogger::get().resetForTest();
  // Stands for the terminal; it is in place before the log view takes over
  // standard output, as a terminal is.
  ConsoleCapture terminal;
  auto program = start_program({{setting::kComport.key, meter.portPath()},
                                {setting::kLogviewmode.key, true},
                                {setting::kMbtimeout.key, 2}});
  QVERIFY(program->logwindow());

  press(*program, key::kConnectButton);
  press(*program, key::kReadFlowButton);
  show_pending_output();

  const QStringList shown = element_text(program->logwindow(), key::kOutputArea).split('\n');
  QCOMPARE(shown, terminal.lines());

  QCOMPARE(shown, QStringList({meter.portPath() + " connection succeeded", "Modbus connected",
                               "[01][03][10][10][00][02][C1][0E]", "Waiting for a confirmation...",
                               "<01><03><04><41><48><00><00><6E><19>", "12.5"}));
}

QTEST_MAIN(TestLogViewTraffic)
#include "test_log_view_traffic.moc"

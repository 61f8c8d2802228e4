// Faults that the simulated meter injects, as a libmodbus master sees them
// over a real pseudo-terminal.

#include <QFileInfo>
#include <QTest>

#include "documented_registers.h"
#include "modbus_test_master.h"
#include "sim_meter_process.h"

// Starts a meter with chosen faults, sends requests through a libmodbus master and checks the
// error the master reports. A fault may carry a scope after "@", which limits it to certain
// registers or to one slave; requests outside the scope show that the meter still works normally.
// Delays are set well above or below each master's timeout, so the outcome does not hang on small
// differences in speed. The last test gives many registers a fault of their own and compares the
// meter's answer log with what was sent.
class TestSimMeterFaults : public QObject {
  Q_OBJECT

 private slots:
  void fault_answers_data();
  void fault_answers();
  void silent_only_for_its_registers();
  void late_answer_arrives_after_the_timeout();
  void exception_fault_leaves_parameter_unchanged();
  void scope_with_a_slave_hits_only_that_slave();
  void line_timing_data();
  void line_timing();
  void hang_up_ends_the_line();
  void answer_log_tells_what_went_back();
};

void TestSimMeterFaults::fault_answers_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("address");
  QTest::addColumn<int>("expectedError");

  QTest::newRow("silent") << QStringList{"--silent"} << documented::kFlowRate << int(ETIMEDOUT);
  // libmodbus turns a standard exception code into an error of its own, here code 6 into
  // EMBXSBUSY.
  QTest::newRow("exception code") << QStringList{"--exception", "6"} << documented::kFlowRate
                                  << int(EMBXSBUSY);
  // 200 has no libmodbus error of its own, so the master reports a bad exception code.
  QTest::newRow("exception code beyond the standard ones")
      << QStringList{"--exception", "200"} << documented::kFlowRate << int(EMBBADEXC);
  QTest::newRow("exception on listed registers")
      << QStringList{"--exception", "4@28,31"} << documented::kCoeffKf << int(EMBXSFAIL);
  // The range starts at 4113 while the read covers 4112 and 4113: one shared register is enough to
  // bring a request into scope.
  QTest::newRow("exception on a register range")
      << QStringList{"--exception", "5@4113-4121"} << documented::kFlowRate << int(EMBXACK);
  QTest::newRow("bad CRC") << QStringList{"--bad-crc"} << documented::kFlowRate << int(EMBBADCRC);
  QTest::newRow("bad CRC on a write")
      << QStringList{"--bad-crc@63"} << documented::kWriteEnable << int(EMBBADCRC);
  // The answer comes under address 9, and libmodbus rejects it because it asked slave 1.
  QTest::newRow("wrong slave") << QStringList{"--wrong-slave", "9"} << documented::kFlowRate
                               << int(EMBBADSLAVE);
  QTest::newRow("garbage") << QStringList{"--garbage@53"} << documented::kSerialNumber
                           << int(EMBBADSLAVE);
  QTest::newRow("noise burst") << QStringList{"--noise-burst", "100"} << documented::kFlowRate
                               << int(EMBBADSLAVE);
  // The pause of 1000 ms is four times the master's 250 ms timeout, so the rest of the answer
  // comes too late.
  QTest::newRow("answer split by a pause past the timeout")
      << QStringList{"--split", "1000"} << documented::kFlowRate << int(ETIMEDOUT);
  // The 50 ms delay stays within the timeout, so the answer arrives and its CRC is what fails.
  QTest::newRow("faults combine: late and bad CRC")
      << QStringList{"--late", "50", "--bad-crc"} << documented::kFlowRate << int(EMBBADCRC);
}

// Each fault spoils its request; the meter answers the next request (outside
// the fault's scope) normally, so nothing of the spoiled answer is left on the line.
void TestSimMeterFaults::fault_answers() {
  QFETCH(QStringList, arguments);
  QFETCH(int, address);
  QFETCH(int, expectedError);

  SimMeterProcess meter(arguments);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath(), 1, 250);
  QVERIFY(master.isConnected());

  // The write-enable register is written, all others are read. From the flow rate upwards a value
  // takes two registers, below that one.
  const bool answered = address == documented::kWriteEnable
                            ? master.write(address, documented::kWriteEnableCode)
                            : bool(master.read(address, address >= documented::kFlowRate ? 2 : 1));
  QVERIFY(!answered);
  QCOMPARE(master.lastErrorText(), QString(modbus_strerror(expectedError)));

  // A fault without a scope would spoil the follow-up read as well, so only rows with an "@" go
  // on.
  if (!arguments.join(' ').contains('@')) return;
  const auto version = master.read(documented::kSwVersion, 1);
  QVERIFY2(version, qPrintable(master.lastErrorText()));
  // The value is checked too, since bytes left over from the spoiled answer could otherwise pass
  // for a reply.
  QCOMPARE(version->front(), 10602);
}

void TestSimMeterFaults::silent_only_for_its_registers() {
  SimMeterProcess meter({"--silent@53"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath(), 1, 200);
  QVERIFY(master.isConnected());

  // The timeout shows that nothing came back, while the request log at the end shows that the
  // meter did receive it.
  QVERIFY(!master.read(documented::kSerialNumber, 1));
  QCOMPARE(master.lastError(), ETIMEDOUT);
  QVERIFY2(master.read(documented::kSwVersion, 1), qPrintable(master.lastErrorText()));
  // The unanswered request was received all the same.
  QCOMPARE(meter.requests(), (QStringList{"slave=1 function=3 address=53 count=1",
                                          "slave=1 function=3 address=51 count=1"}));
}

void TestSimMeterFaults::late_answer_arrives_after_the_timeout() {
  // The 600 ms delay is three times the master's timeout. Both registers are pinned so that the
  // late answer has known bytes.
  SimMeterProcess meter({"--late", "600@4112", "--set", "4112=16712", "--set", "4113=0"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath(), 1, 200);
  QVERIFY(master.isConnected());

  QVERIFY(!master.read(documented::kFlowRate, 2));
  QCOMPARE(master.lastError(), ETIMEDOUT);

  // The longer timeout applies to the receive alone: no new request is sent, so what arrives can
  // only be the answer to the first.
  master.setTimeout(3000);
  uint8_t answer[MODBUS_RTU_MAX_ADU_LENGTH];
  const int length = modbus_receive_confirmation(master.context(), answer);
  QVERIFY2(length > 0, qPrintable(master.lastErrorText()));
  // slave, function, byte count, 16712 = 0x4148, 0
  QCOMPARE(QByteArray(reinterpret_cast<char*>(answer), 7),
           QByteArray("\x01\x03\x04\x41\x48\x00\x00", 7));
}

// A scope that names a slave spoils that slave's requests only.
void TestSimMeterFaults::scope_with_a_slave_hits_only_that_slave() {
  // In the scope "3:51" the slave comes before the register. Slave 4 answers for the same
  // register, and slave 3 for another one, so both parts of the scope are tested.
  SimMeterProcess meter({"--slave", "3,4", "--exception", "4@3:51"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath(), 4);
  QVERIFY(master.isConnected());
  QVERIFY2(master.read(documented::kSwVersion, 1), qPrintable(master.lastErrorText()));
  master.setSlave(3);
  QVERIFY(!master.read(documented::kSwVersion, 1));
  QCOMPARE(master.lastException(), 4);
  QVERIFY2(master.read(documented::kSerialNumber, 1), qPrintable(master.lastErrorText()));
}

void TestSimMeterFaults::exception_fault_leaves_parameter_unchanged() {
  SimMeterProcess meter({"--exception", "4@28"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath());
  QVERIFY(master.isConnected());

  QVERIFY(master.write(documented::kWriteEnable, documented::kWriteEnableCode));
  QVERIFY(!master.write(documented::kCoeffKq, 5000));
  // Exception 4 is the injected code, so the refusal comes with what the option asked for.
  QCOMPARE(master.lastException(), 4);
  // The enable is sent again so that the next write does not depend on whether the refused one
  // used it up.
  QVERIFY(master.write(documented::kWriteEnable, documented::kWriteEnableCode));
  QVERIFY(master.write(documented::kCoeffKf, 5000));
  const auto kf = master.read(documented::kCoeffKf, 1);
  QVERIFY(kf);
  QCOMPARE(kf->front(), 5000);
}

void TestSimMeterFaults::line_timing_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("baud");
  QTest::addColumn<bool>("answersInTime");

  // 8 + 9 bytes of 11 bits at 19200 baud take about 10 ms.
  QTest::newRow("19200 8E2") << QStringList{"--baud", "19200", "--framing", "8E2"} << 19200 << true;
  // 8 + 9 bytes of 10 bits at 300 baud take 567 ms.
  QTest::newRow("300 8N1") << QStringList{"--baud", "300"} << 300 << false;
}

void TestSimMeterFaults::line_timing() {
  QFETCH(QStringList, arguments);
  QFETCH(int, baud);
  QFETCH(bool, answersInTime);

  SimMeterProcess meter(arguments);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  // The master uses the meter's own rate; at another rate the meter would ignore the request, and
  // the slow row would time out for the wrong reason.
  ModbusTestMaster master(meter.portPath(), 1, 400, baud);
  QVERIFY(master.isConnected());

  const bool answered = bool(master.read(documented::kFlowRate, 2));
  QCOMPARE(answered, answersInTime);
  if (!answered) QCOMPARE(master.lastError(), ETIMEDOUT);
}

void TestSimMeterFaults::hang_up_ends_the_line() {
  // "1@53" lets one request for register 53 through and hangs up on the next. The read of register
  // 51 in between does not count.
  SimMeterProcess meter({"--hangup", "1@53"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  {
    ModbusTestMaster master(meter.portPath());
    QVERIFY(master.isConnected());
    QVERIFY2(master.read(documented::kSerialNumber, 1), qPrintable(master.lastErrorText()));
    QVERIFY2(master.read(documented::kSwVersion, 1), qPrintable(master.lastErrorText()));
    QVERIFY(!master.read(documented::kSerialNumber, 1));
    // A timeout would mean a line that is merely silent; the master has to see the line itself
    // fail.
    QVERIFY2(master.lastError() != ETIMEDOUT, qPrintable(master.lastErrorText()));
  }
  QVERIFY(meter.waitForExit(3000));
  // The hang-up is a planned end, so the helper must not report it as an error.
  QVERIFY2(meter.errorString().isEmpty(), qPrintable(meter.errorString()));
  QVERIFY(!QFileInfo(meter.portPath()).isSymLink());
  // The port has to be gone for new masters too, not just for the one that was connected.
  ModbusTestMaster again(meter.portPath());
  QVERIFY(!again.isConnected());
}

void TestSimMeterFaults::answer_log_tells_what_went_back() {
  // Each fault has its own register, so one process can show them all. Register 51 has two: 20 ms
  // late and a 30 ms pause, together 50 ms and so within the 200 ms timeout.
  SimMeterProcess meter({"--set", "53=4321", "--exception", "2@26", "--late", "20@51", "--split",
                         "30@51", "--ignore-writes@28", "--silent@4120", "--garbage@4122",
                         "--wrong-slave", "9@3", "--bad-crc@31", "--noise-burst", "40@4114"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  ModbusTestMaster master(meter.portPath(), 1, 200);
  QVERIFY(master.isConnected());

  QVERIFY(master.read(documented::kSerialNumber, 1));
  QVERIFY(!master.read(documented::kFieldType, 1));
  QVERIFY(master.read(documented::kSwVersion, 1));
  QVERIFY(master.write(documented::kWriteEnable, documented::kWriteEnableCode));
  // The write succeeds for the master, which gets the usual echo, but register 28 keeps its value;
  // only the log's "kept=10000" tells.
  QVERIFY(master.write(documented::kCoeffKq, 5000));
  QVERIFY(!master.read(documented::kVolumeInteger, 2));
  QVERIFY(!master.read(documented::kVolumeFraction, 2));
  QVERIFY(!master.read(documented::kDn, 1));
  QVERIFY(!master.read(documented::kCoeffKf, 1));
  QVERIFY(!master.read(documented::kFlowVelocity, 2));
  // Slave 7 is not served, so this read must add nothing to the answer log.
  master.setSlave(7);
  QVERIFY(!master.read(documented::kSerialNumber, 1));  // another slave's: no answer, no line

  const QString enable = QString::number(documented::kWriteEnableCode);
  // The lines follow the order of the requests. Those for wrong-slave and bad-crc still list the
  // register values, though the master rejected both answers. Where two faults act on one request,
  // as on register 51, both stand before the values.
  QCOMPARE(meter.answers(), (QStringList{
                                "slave=1 function=3 address=53 count=1 -> values=4321",
                                "slave=1 function=3 address=26 count=1 -> exception=2",
                                "slave=1 function=3 address=51 count=1 -> late=20 split=30 "
                                "values=10602",
                                "slave=1 function=6 address=63 value=" + enable + " -> echo",
                                "slave=1 function=6 address=28 value=5000 -> echo kept=10000",
                                "slave=1 function=3 address=4120 count=2 -> silent",
                                "slave=1 function=3 address=4122 count=2 -> garbage",
                                "slave=1 function=3 address=3 count=1 -> wrong-slave=9 values=11",
                                "slave=1 function=3 address=31 count=1 -> bad-crc values=10000",
                                "slave=1 function=3 address=4114 count=2 -> noise-burst=40",
                            }));
}

QTEST_GUILESS_MAIN(TestSimMeterFaults)
#include "test_sim_meter_faults.moc"

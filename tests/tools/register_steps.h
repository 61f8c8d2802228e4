#pragma once
// Conversations with the simulated meter written as short steps, for test
// tables: "r<addr>[+<count>] <expect>" or "w<addr>=<value> <expect>", where
// <expect> is "ok", "x<exception code>", "timeout" or, for a read, the first
// value. A "<slave>:" prefix sends this step and the following ones to that
// slave, e.g. "17:r53 1251".

#include <QString>
#include <QStringList>

#include "modbus_test_master.h"

struct RegisterStep {
  int slave = 0;  // 0: the master's current slave
  bool write = false;
  int address = 0;
  int operand = 1;  // count for a read, value for a write
  QString expect;

  static RegisterStep parse(const QString& text) {
    const QStringList parts = text.split(' ');
    QString request = parts.value(0);
    RegisterStep step;
    if (const int colon = request.indexOf(':'); colon >= 0) {
      step.slave = request.left(colon).toInt();
      request = request.mid(colon + 1);
    }
    step.write = request.startsWith('w');
    step.expect = parts.value(1);
    const QStringList fields = request.mid(1).split(request.contains('=') ? '=' : '+');
    step.address = fields.value(0).toInt();
    if (fields.size() > 1) step.operand = fields.value(1).toInt();
    return step;
  }
};

// Runs one step and returns "" when the outcome is as expected, else a description.
inline QString run_step(ModbusTestMaster& master, const QString& text) {
  const RegisterStep step = RegisterStep::parse(text);
  if (step.slave != 0) master.setSlave(step.slave);
  QString outcome = "ok";
  std::optional<std::vector<uint16_t>> values;
  if (step.write) {
    if (!master.write(step.address, step.operand)) outcome = "failed";
  } else {
    values = master.read(step.address, step.operand);
    if (!values) outcome = "failed";
  }
  if (outcome == "failed" && master.lastException() != 0) {
    outcome = QString("x%1").arg(master.lastException());
  } else if (outcome == "failed" && master.lastError() == ETIMEDOUT) {
    outcome = "timeout";
  }
  if (values && step.expect != "ok") outcome = QString::number(values->front());
  if (outcome == step.expect) return {};
  return QString("%1: got %2 (%3)").arg(text, outcome, master.lastErrorText());
}

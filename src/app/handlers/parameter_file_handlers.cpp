#include "app/handlers/parameter_file_handlers.h"

#include <QMessageBox>
#include <chrono>

#include "app/console_error.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/failure_report.h"
#include "app/handlers/handler_guard.h"
#include "app/handlers/meter_fields.h"
#include "app/main_window.h"
#include "device/snapshot_file.h"
#include "device/snapshot_workflow.h"
#include "device/time_stamp.h"
#include "link/console.h"
#include "version.h"
#include "windows/file_dialog.h"
#include "windows/modal.h"
#include "windows/parameter_table_dialog.h"

namespace key = element_key;

namespace {

// The meter the address box names, or none (with the reason on status bar 1)
// when the port is not open.
std::optional<Meter> connected_meter(Program& program, const Event& event) {
  if (!program.state().connectstatus()) {
    show_failure(program, {l_text("parameters not connected"), l_text("parameters not connected")});
    return std::nullopt;
  }
  return guarded_meter(program, event, GuardReport::ShowDisconnect);
}

QString name_of(Parameter parameter) {
  return QString::fromLatin1(parameter_info(parameter).name.data(),
                             static_cast<int>(parameter_info(parameter).name.size()));
}

// "0.57 (5700)": the value as the window shows it, and the register's.
QString shown(Parameter parameter, std::uint16_t raw) {
  const auto text = parameter_text(parameter, raw);
  return (text ? QString::fromStdString(*text) : QString("?")) + " (" + QString::number(raw) + ")";
}

void failed(Program& program, const QString& shortText, const QString& whole) {
  console_error(whole.toStdString());
  show_failure(program, {shortText, whole});
}

// A request that failed: status bar 1 and the console say which.
void request_failed(Program& program, const Meter& meter, const QString& what,
                    const Failure& failure) {
  console_error(what.toStdString() + ": " + window_failure_text(failure));
  show_request_failure(program, meter, failure);
}

// The file chosen and read; none (with the reason shown) otherwise.
std::optional<Snapshot> open_snapshot(Program& program, const char* titleKey) {
  const auto path =
      ask_open_path(program.mainwindow(), l_text(titleKey), l_text("parameters file filter"));
  if (!path) return std::nullopt;
  auto loaded = load_snapshot(path->toStdString());
  if (!loaded) {
    failed(program, l_text("parameters file refused"),
           l_text("parameters file refused whole")
               .arg(*path, QString::fromStdString(loaded.failure().text)));
    return std::nullopt;
  }
  return loaded.value();
}

// The meter checked against the snapshot: its serial number and its four
// parameters, read now. False (with the failure shown) when a read failed.
// Every value read, also those before a failed read, goes to its field in
// the main window as the meter's value at that moment.
bool check_and_read(Program& program, const Meter& meter, SnapshotWorkflow& work) {
  if (const auto checked = work.checkMeter(); !checked) {
    request_failed(program, meter, "reading the serial number", checked.failure());
    return false;
  }
  Parameter which = Parameter::Kq;
  const auto read = work.readParameters(&which);
  show_meter_readings(program, work.readings());
  if (!read) {
    request_failed(program, meter, "reading " + name_of(which), read.failure());
    return false;
  }
  request_succeeded(program);
  return true;
}

QString mismatch_text(const SnapshotWorkflow& work) {
  return l_text("parameters other meter")
      .arg(work.snapshot().meter.serialNumber)
      .arg(work.serialNumber());
}

// Another meter's file goes on only when the operator says so; the default
// answer stops. `questionKey` asks, `refusedKey` says what was not done.
bool other_meter_confirmed(Program& program, SnapshotWorkflow& work, const char* questionKey,
                           const char* refusedKey) {
  const QString mismatch = mismatch_text(work);
  QMessageBox question(program.mainwindow());
  question.setObjectName(window_name::kOtherMeterQuestion);
  question.setIcon(QMessageBox::Warning);
  question.setWindowTitle(l_text("parameters other meter title"));
  question.setText(mismatch + "\n" + l_text(questionKey));
  question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  question.setDefaultButton(QMessageBox::No);
  if (run_modal(question) == QMessageBox::Yes) {
    work.agreeToOtherMeter();
    return true;
  }
  // The operator's deliberate No: said on the console and the bar, but no
  // failure.
  console_line((mismatch + "; " + l_text(refusedKey)).toStdString());
  set_element_text(program.mainwindow(), key::kStatusBar, l_text(refusedKey));
  return false;
}

// One write of a restore as the console and the result table show it; the
// first that failed, or whose read-back differs, is kept in `firstFailure`.
ParameterTableRow restore_row(const ParameterWrite& write, std::optional<QString>* firstFailure) {
  const QString name = name_of(write.parameter);
  QString result;
  if (write.failure) {
    result = QString::fromStdString(write.failure->text);
    console_error("restore: " + name.toStdString() + ": " + write.failure->text);
  } else if (!write.matches()) {
    result = l_text("parameters read back differs");
    console_error("restore: " + name.toStdString() + ": wrote " + std::to_string(write.written) +
                  ", the meter holds " + std::to_string(*write.readBack));
  } else {
    result = l_text("parameters read back ok");
  }
  const bool bad = write.failure || !write.matches();
  if (bad && !*firstFailure) *firstFailure = name + ": " + result;
  return {{name, shown(write.parameter, write.before), shown(write.parameter, write.written),
           write.readBack ? shown(write.parameter, *write.readBack) : QString("-"), result},
          bad};
}

}  // namespace

void on_save_parameters(Program& program, const Event& event) {
  auto meter = connected_meter(program, event);
  if (!meter) return;
  std::optional<Parameter> which;
  std::vector<MeterReading> readings;
  const auto snapshot =
      take_snapshot(*meter, std::string("flowtool ") + FLOWTOOL_VERSION,
                    utc_seconds(std::chrono::system_clock::now()), &which, &readings);
  show_meter_readings(program, readings);
  if (!snapshot)
    return request_failed(program, *meter,
                          which ? "reading " + name_of(*which) : "reading the identification",
                          snapshot.failure());
  request_succeeded(program);
  const auto path = ask_save_path(program.mainwindow(), l_text("parameters save title"),
                                  QString::fromStdString(snapshot_file_name(snapshot.value())),
                                  l_text("parameters file filter"));
  if (!path) return;
  // The file dialog has asked before replacing a file of that name.
  const auto saved = save_text_file(path->toStdString(), snapshot_document(snapshot.value()));
  if (!saved)
    return failed(program, l_text("parameters not saved"),
                  l_text("parameters not saved whole")
                      .arg(*path, QString::fromStdString(saved.failure().text)));
  const auto outside = parameters_outside_table(snapshot.value());
  if (!outside.empty())
    return failed(
        program, l_text("parameters saved outside table"),
        l_text("parameters saved outside table whole").arg(*path, name_of(outside.front())));
  set_element_text(program.mainwindow(), key::kStatusBar, l_text("parameters saved").arg(*path));
}

void on_compare_parameters(Program& program, const Event& event) {
  auto meter = connected_meter(program, event);
  if (!meter) return;
  const auto snapshot = open_snapshot(program, "parameters compare title");
  if (!snapshot) return;
  SnapshotWorkflow work(*meter, *snapshot);
  if (!check_and_read(program, *meter, work)) return;
  std::vector<ParameterTableRow> rows;
  int differing = 0;
  for (const ParameterComparison& c : work.comparison()) {
    differing += c.differs();
    rows.push_back(
        {{name_of(c.parameter), shown(c.parameter, c.snapshot), shown(c.parameter, c.meter),
          c.differs() ? l_text("parameters differ") : QString()},
         c.differs()});
  }
  QString intro = l_text("parameters compare intro").arg(differing);
  // Another meter's differences would pass for this meter's: compared only
  // when the operator says so.
  if (work.otherMeter()) {
    if (!other_meter_confirmed(program, work, "parameters other meter compare question",
                               "parameters other meter not compared"))
      return;
    intro += "\n" + mismatch_text(work);
  }
  show_parameter_table(program.mainwindow(), window_name::kParameterCompare,
                       l_text("parameters compare title"), intro,
                       {l_text("parameters column name"), l_text("parameters column file"),
                        l_text("parameters column meter"), QString()},
                       rows, false);
  set_element_text(program.mainwindow(), key::kStatusBar,
                   l_text("parameters compared").arg(differing));
}

void on_restore_parameters(Program& program, const Event& event) {
  auto meter = connected_meter(program, event);
  if (!meter) return;
  const auto snapshot = open_snapshot(program, "parameters restore title");
  if (!snapshot) return;
  SnapshotWorkflow work(*meter, *snapshot);
  if (!check_and_read(program, *meter, work)) return;
  QWidget* window = program.mainwindow();
  const std::vector<ParameterComparison> plan = work.plan();
  if (plan.empty())
    return set_element_text(window, key::kStatusBar, l_text("parameters restore nothing"));

  std::vector<ParameterTableRow> planRows;
  for (const ParameterComparison& step : plan)
    planRows.push_back({{name_of(step.parameter), shown(step.parameter, step.meter),
                         shown(step.parameter, step.snapshot)},
                        false});
  QString intro = l_text("parameters restore intro");
  if (work.otherMeter()) intro += "\n" + mismatch_text(work);
  if (show_parameter_table(window, window_name::kRestorePlan, l_text("parameters restore title"),
                           intro,
                           {l_text("parameters column name"), l_text("parameters column meter"),
                            l_text("parameters column written")},
                           planRows, true) != QDialog::Accepted)
    return set_element_text(window, key::kStatusBar, l_text("parameters restore cancelled"));
  // Asked a second time: the plan's Ok is not enough for another meter.
  if (work.otherMeter() && !other_meter_confirmed(program, work, "parameters other meter question",
                                                  "parameters other meter refused"))
    return;

  // A write that failed on the line ends the restore, as the command line's
  // does: the workflow writes no more after it.
  std::vector<ParameterTableRow> resultRows;
  std::optional<QString> firstFailure;
  RestoreHooks hooks;
  hooks.written = [&](const ParameterWrite& write) {
    resultRows.push_back(restore_row(write, &firstFailure));
  };
  const auto restored = work.restore(hooks);
  // The read-backs: the fields show what the meter holds now.
  show_meter_readings(program, work.readings());
  if (!restored)
    return failed(program, l_text("parameters restore failed"),
                  QString::fromStdString(restored.failure().text));
  show_parameter_table(
      window, window_name::kRestoreResult, l_text("parameters restore title"),
      firstFailure ? l_text("parameters restore failed") : l_text("parameters restored"),
      {l_text("parameters column name"), l_text("parameters column before"),
       l_text("parameters column written"), l_text("parameters column read back"), QString()},
      resultRows, false);
  if (firstFailure)
    return show_failure(program, {l_text("parameters restore failed"), *firstFailure});
  set_element_text(window, key::kStatusBar, l_text("parameters restored"));
}

/*
 * Searches for a meter on a serial port opened for the search alone, then copies the meter chosen
 * into the main window's boxes. The search object is handed to a modal dialog: start() builds
 * port, master and scan, step() runs one probe and turns its outcome into table rows, and stop()
 * takes the three down again. The scan works on the port and master that the same object owns, so
 * the order of building and releasing them matters.
 */
#include "app/handlers/find_meter_handlers.h"

#include <QComboBox>
#include <QSpinBox>
#include <memory>

#include "app/console_error.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/failure_report.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/settings_table.h"
#include "device/bus_scan.h"
#include "link/modbus_master.h"
#include "link/serial_port.h"
#include "link/slave_addresses.h"
#include "windows/find_meter_dialog.h"
#include "windows/modal.h"

namespace key = element_key;

namespace {

// Rounds to the nearest millisecond instead of cutting off, a tie going to the even number: 1600
// µs gives 2, 2500 µs gives 2.
long long whole_milliseconds(std::chrono::microseconds duration) {
  return std::chrono::round<std::chrono::milliseconds>(duration).count();
}

// Notes pile up in the order of the calls: "a", then "b", reads "a; b". Note and tooltip are
// tested for emptiness separately, so neither gets a leading separator.
void add_note(FindMeterRow& row, const QString& note, const QString& toolTip) {
  const QString separator = QStringLiteral("; ");
  row.note = row.note.isEmpty() ? note : row.note + separator + note;
  row.noteToolTip = row.noteToolTip.isEmpty() ? toolTip : row.noteToolTip + separator + toolTip;
}

// The library's bus scan on a port of its own, for the Find the meter
// dialog: the port is opened at Start (the window is not connected then)
// and given back when the search ends.
class LineSearch : public FindMeterSearch {
 public:
  explicit LineSearch(const LineSettingsInput& framing) : framing_(framing) {}
  // A search still running when the object goes out of scope is ended here, which gives the port
  // back.
  ~LineSearch() override { stop(); }

  // Returns the error text to show, or nothing on success. The members are set only once port and
  // master are both ready, so after a failure step() finds no scan and reports the end. The
  // request must hold at least one baud rate, since the first is taken unchecked.
  std::optional<QString> start(const FindMeterRequest& request) override {
    stop();
    ScanPlan plan;
    plan.bauds = request.bauds;
    // Both ends are included: 3 to 5 gives 3, 4, 5. A first address above the last gives an empty
    // list.
    for (int slave = request.firstAddress; slave <= request.lastAddress; ++slave)
      plan.slaves.push_back(slave);
    plan.probeTimeout = request.probeTimeout;
    // The port is opened once, at the first rate; the scan changes the rate.
    LineSettingsInput settings = framing_;
    settings.port = request.port.toStdString();
    settings.baudRate = std::to_string(plan.bauds.front());
    auto opened = std::make_unique<SerialPort>();
    // From here `ready` carries the first failure, and each later step runs only while there is
    // none.
    Status ready = opened->configure(settings);
    if (ready) ready = opened->open();
    // Declared after `opened`, so on the early return the master is destroyed before the port it
    // was created on.
    std::unique_ptr<ModbusMaster> master;
    if (ready) {
      auto made = ModbusMaster::create(*opened);
      if (made)
        master = std::move(made.value());
      else
        ready = made.failure();
    }
    if (!ready) {
      console_error(ready.failure().text);
      return l_text("find meter port failed").arg(request.port, qtext(ready.failure().text));
    }
    // Moving the pointer leaves the SerialPort object where it is, so the master created on it
    // stays usable.
    port_ = std::move(opened);
    master_ = std::move(master);
    scan_ = std::make_unique<BusScan>(*port_, *master_, std::move(plan));
    return std::nullopt;
  }

  FindMeterStep step() override {
    FindMeterStep made;
    if (!scan_) {
      made.ended = true;
      return made;
    }
    // Taken before next() runs, so that slave and baud name the probe made in this step; the
    // progress counts are read after it.
    const ScanProbe probe = scan_->current();
    const ProbeOutcome outcome = scan_->next();
    made.slave = probe.slave;
    made.baud = probe.baud;
    made.probed = scan_->probed();
    made.total = scan_->total();
    // Late answers come first, ahead of the row of the probe during which they turned up.
    for (const LateAnswer& late : outcome.late) made.rows.push_back(lateRow(late));
    if (outcome.found) {
      FindMeterRow row = meterRow(*outcome.found);
      // A found meter's failure is its serial number's read.
      if (outcome.failure && !scan_->lineFailure()) {
        const BarFailure failed = request_failure(*outcome.failure, probe.slave, probe.baud);
        add_note(row, l_text("find meter serial failed").arg(failed.text),
                 l_text("find meter serial failed").arg(failed.toolTip));
      }
      made.rows.push_back(row);
    } else if (outcome.failure && !scan_->lineFailure()) {
      // A failure of the line itself gets no row, as it says nothing about this address; its text
      // goes out through lineFailure once the scan is done.
      made.rows.push_back(wrongRow(outcome.probe, *outcome.failure));
    }
    if (scan_->done()) {
      made.ended = true;
      if (scan_->lineFailure()) made.lineFailure = qtext(scan_->lineFailure()->text);
    }
    return made;
  }

  // The scan sets back what it changed on the master and the port; the
  // port's close waits out a late answer that may still come.
  void stop() override {
    // The scan must stop while master and port still exist, and the three are then released in
    // reverse order of building. A repeated call does nothing, so start() and the destructor can
    // both call it at any time.
    if (scan_) scan_->stop();
    scan_.reset();
    master_.reset();
    port_.reset();
  }

 private:
  FindMeterRow meterRow(const FoundMeter& meter) const {
    const Identification& id = meter.identification;
    FindMeterRow row;
    row.slave = meter.slave;
    row.baud = meter.baud;
    row.name = id.name.empty() ? QStringLiteral("-") : qtext(id.name);
    row.version = qtext(id.versionText);
    // A dash marks a serial number that was not read, which keeps it apart from a number that was
    // read as 0.
    row.serial = meter.serialRead ? QString::number(id.serialNumber) : QStringLiteral("-");
    row.meter = true;
    // The main window's address box takes what the stored address may hold.
    row.choosable = meter.slave <= setting::kMbaddress.max;
    if (!row.choosable) {
      // Each arg() fills the lowest placeholder left, so the order is address found, minimum,
      // maximum.
      const QString above = l_text("find meter above window")
                                .arg(meter.slave)
                                .arg(setting::kMbaddress.min)
                                .arg(setting::kMbaddress.max);
      add_note(row, above, above);
    }
    return row;
  }

  FindMeterRow wrongRow(const ScanProbe& probe, const Failure& failure) const {
    FindMeterRow row;
    row.slave = probe.slave;
    row.baud = probe.baud;
    row.name = row.version = row.serial = QStringLiteral("-");
    const BarFailure failed = request_failure(failure, probe.slave, probe.baud);
    add_note(row, failed.text, failed.toolTip);
    return row;
  }

  // Called only from step(), which has checked that scan_ exists; the probe timeout is read from
  // it. A late answer without a meter becomes a wrong-answer row, with a default Failure if none
  // was recorded.
  FindMeterRow lateRow(const LateAnswer& late) const {
    FindMeterRow row =
        late.found ? meterRow(*late.found) : wrongRow(late.probe, late.failure.value_or(Failure{}));
    const QString lateness = l_text("find meter late")
                                 .arg(whole_milliseconds(late.after))
                                 .arg(whole_milliseconds(scan_->probeTimeout()));
    // The lateness first: it is what the operator can mend.
    const QString note = row.note;
    const QString toolTip = row.noteToolTip;
    row.note = lateness;
    row.noteToolTip = lateness;
    // A row that had the note "x" now reads lateness, "; ", "x"; without this test an empty note
    // would leave a trailing separator.
    if (!note.isEmpty()) add_note(row, note, toolTip);
    return row;
  }

  LineSettingsInput framing_;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<ModbusMaster> master_;
  std::unique_ptr<BusScan> scan_;
};

}  // namespace

void on_find_meter(Program& program, const Event&) {
  ProgramState& state = program.state();
  QWidget* window = program.mainwindow();
  if (state.connectstatus())
    return show_failure(program, {l_text("find meter connected"), l_text("find meter connected")});
  const SettingsValues& s = state.settings;
  // Port and baud rate stay blank here because start() fills them from the dialog's request; only
  // the framing comes from the settings.
  LineSearch search({std::string(), std::string(), std_text(s.serstopbits), std_text(s.serbytesize),
                     std_text(s.serparity), std_text(s.serxonxoff)});
  const FindMeterLimits limits{kFirstSlaveAddress, kLastSlaveAddress, kShortestProbeTimeout,
                               kLongestProbeTimeout, kDefaultProbeTimeout};
  // Declared after `search`, so the dialog is gone before the search object it was given is
  // destroyed.
  FindMeterDialog dialog(window, search, state.comlist, element_text(window, key::kPortBox),
                         state.baudRatelist, limits);
  if (run_modal(dialog) != QDialog::Accepted) return;
  const std::optional<FindMeterChoice> chosen = dialog.choice();
  if (!chosen) return;
  // The port the meter answered on goes into the port box, listed or not.
  if (auto* ports = element<QComboBox>(window, key::kPortBox)) {
    // The item has to be added first: setCurrentText() on a combo box that is not editable selects
    // only a text already in the list.
    if (ports->findText(chosen->port) < 0) ports->addItem(chosen->port);
    ports->setCurrentText(chosen->port);
  }
  set_element_text(window, key::kBaudBox, QString::number(chosen->baud));
  // QSpinBox silently clamps a value outside its range.
  if (auto* address = element<QSpinBox>(window, key::kAddressBox)) address->setValue(chosen->slave);
  set_element_text(
      window, key::kStatusBar,
      l_text("find meter chosen").arg(chosen->port).arg(chosen->baud).arg(chosen->slave));
}

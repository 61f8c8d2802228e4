#pragma once
// The search for a meter whose address and rate nobody remembers: the
// library's bus scan on a port the dialog opens for itself (only while the
// window is not connected), driven one probe per pass of the dialog's own
// loop, so that the dialog stays responsive and Stop ends the scan after at
// most the probe under way. The meters found are listed as they answer; the
// one chosen goes back to the main window's port, rate and address boxes.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "device/bus_scan.h"
#include "link/serial_port.h"

class ModbusMaster;
class QTimer;

// The highest address the main window's address box takes; a meter above it
// is reached with the command line.
inline constexpr int kWindowHighestAddress = 99;

struct FindMeterChoice {
  QString port;
  int baud = 0;
  int slave = 1;
};

class FindMeterDialog : public QDialog {
 public:
  // `ports` the port box's choices, `port` its entry, `bauds` the rates
  // offered (all ticked), `framing` the stored data bits, parity and stop
  // bits the port is opened with.
  FindMeterDialog(QWidget* parent, const QStringList& ports, const QString& port,
                  const QList<int>& bauds, const LineSettingsInput& framing);
  ~FindMeterDialog() override;

  // Opens the port and starts the scan with what the dialog shows; a
  // setting that cannot be used is said in the progress line.
  void start();
  // Ends the scan where it is and closes the port.
  void stop();
  bool scanning() const { return scan_ != nullptr; }
  // Probes made by the scan under way or the last one.
  std::size_t probed() const { return probed_; }
  const std::vector<FoundMeter>& found() const { return found_; }

  // The meter chosen in the list, if the window's boxes can take it.
  std::optional<FindMeterChoice> choice() const;

  void done(int result) override;

 private:
  void step();
  void finish(const QString& text);
  void addRow(const FoundMeter& meter);
  void updateOk();

  LineSettingsInput framing_;
  QString scannedPort_;
  QTimer* ticker_ = nullptr;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<ModbusMaster> master_;
  std::unique_ptr<BusScan> scan_;
  std::size_t probed_ = 0;
  std::vector<FoundMeter> found_;
};

#pragma once
// The search for a meter whose address and rate nobody remembers. The dialog
// shows the search and returns the meter the operator chose; the search
// itself (the port, the probes) belongs to whoever opened the dialog and is
// reached through FindMeterSearch. The dialog asks it for one probe per pass
// of its own loop, so that it stays responsive and Stop ends the search after
// at most the probe under way. The addresses that answer are listed as they
// answer; the meter chosen goes back to the main window's port, rate and
// address boxes.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

class QTimer;

// What the operator asked for with Start.
struct FindMeterRequest {
  QString port;
  std::vector<int> bauds;  // in the order ticked
  int firstAddress = 1;
  int lastAddress = 1;
  std::chrono::milliseconds probeTimeout{};
};

// An address that answered, as the list shows it.
struct FindMeterRow {
  int slave = 1;
  int baud = 0;
  QString name;
  QString version;
  QString serial;
  QString note;            // why it is not quite right, or empty
  QString noteToolTip;     // the note in full
  bool meter = false;      // a meter answered (late or not), not only something wrong
  bool choosable = false;  // the main window's boxes can take it
};

// One probe, as the dialog shows it.
struct FindMeterStep {
  int slave = 1;  // the probe just made
  int baud = 0;
  std::size_t probed = 0;
  std::size_t total = 0;
  std::vector<FindMeterRow> rows;  // the addresses that answered since the last step
  bool ended = false;              // no probe is left, or the line failed
  QString lineFailure;             // why the line failed, when it did
};

// The side that drives the line for the dialog.
class FindMeterSearch {
 public:
  virtual ~FindMeterSearch() = default;
  // Opens the port and starts a search; why it could not, as the dialog
  // shows it.
  virtual std::optional<QString> start(const FindMeterRequest& request) = 0;
  // Makes the next probe of the search started.
  virtual FindMeterStep step() = 0;
  // Ends the search where it is and gives the port back. Safe to call when
  // no search runs.
  virtual void stop() = 0;
};

// What the dialog's boxes offer.
struct FindMeterLimits {
  int firstAddress = 1;  // the addresses a meter can have
  int lastAddress = 1;
  std::chrono::milliseconds shortestProbeTimeout{};
  std::chrono::milliseconds longestProbeTimeout{};
  std::chrono::milliseconds defaultProbeTimeout{};
};

struct FindMeterChoice {
  QString port;
  int baud = 0;
  int slave = 1;
};

class FindMeterDialog : public QDialog {
 public:
  // `ports` the port box's choices, `port` its entry, `bauds` the rates
  // offered (all ticked).
  FindMeterDialog(QWidget* parent, FindMeterSearch& search, const QStringList& ports,
                  const QString& port, const QList<int>& bauds, const FindMeterLimits& limits);
  ~FindMeterDialog() override;

  // Starts the search with what the dialog shows; a setting that cannot be
  // used is said in the progress line.
  void start();
  // Ends the search where it is.
  void stop();
  bool scanning() const { return scanning_; }
  // Probes made by the search under way or the last one.
  std::size_t probed() const { return probed_; }
  // What the list shows, in the order the addresses answered.
  const std::vector<FindMeterRow>& rows() const { return rows_; }

  // The meter chosen in the list, if the window's boxes can take it.
  std::optional<FindMeterChoice> choice() const;

  void done(int result) override;

 private:
  void step();
  void finish(const QString& text);
  void addRow(const FindMeterRow& row);
  std::size_t metersListed() const;
  void updateOk();

  FindMeterSearch& search_;
  QString scannedPort_;
  QTimer* ticker_ = nullptr;
  bool scanning_ = false;
  std::size_t probed_ = 0;
  std::vector<FindMeterRow> rows_;
};

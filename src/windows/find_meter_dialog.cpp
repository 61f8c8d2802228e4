/*
 * Lets the operator set up a meter search, runs it probe by probe from a timer and lists what
 * answers. start() checks the settings and hands them to the search, step() shows each probe's
 * outcome, and the search ends in finish(), whether it ran out, failed or was stopped. Each list
 * item carries an index into rows_, from which choice() builds the result and updateOk() decides
 * whether Ok is enabled. The search is held by reference and must outlive the dialog.
 */
#include "windows/find_meter_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/program_constants.h"
#include "windows/dialog_buttons.h"

namespace key = element_key;

namespace {

// The object name of a rate's check box. start() finds the boxes again by the shared prefix, so no
// other check box in the dialog may have a name that begins with it.
QString rate_key(int baud) { return key::kFindRate + QString::number(baud); }

QPushButton* scan_button(const char* textKey, const char* name) {
  auto* button = new QPushButton(l_text(textKey));
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

QSpinBox* number_box(const char* name, int min, int max, int value) {
  auto* box = new QSpinBox;
  box->setObjectName(name);
  box->setRange(min, max);
  box->setValue(value);
  return box;
}

}  // namespace

FindMeterDialog::FindMeterDialog(QWidget* parent, FindMeterSearch& search, const QStringList& ports,
                                 const QString& port, const QList<int>& bauds,
                                 const FindMeterLimits& limits)
    : QDialog(parent), search_(search) {
  setObjectName(window_name::kFindMeter);
  setWindowTitle(l_text("find meter title"));
  setWindowIcon(program_icon());

  auto* form = new QFormLayout;
  auto* portBox = new QComboBox;
  portBox->setObjectName(key::kFindPortBox);
  // Editable, so that a port missing from the list can be typed in.
  portBox->setEditable(true);
  portBox->addItems(ports);
  portBox->setCurrentText(port);
  form->addRow(l_text("port"), portBox);
  auto* rates = new QHBoxLayout;
  for (int baud : bauds) {
    auto* rate = new QCheckBox(QString::number(baud));
    rate->setObjectName(rate_key(baud));
    rate->setChecked(true);
    rates->addWidget(rate);
  }
  rates->addStretch(1);
  form->addRow(l_text("find meter rates"), rates);
  auto* addresses = new QHBoxLayout;
  // Both address boxes span the full range and start at its two ends, so an untouched dialog
  // searches every address offered. Nothing here keeps the first at or below the last; start()
  // refuses a reversed pair.
  addresses->addWidget(number_box(key::kFindFirstAddress, limits.firstAddress, limits.lastAddress,
                                  limits.firstAddress));
  addresses->addWidget(new QLabel("-"));
  addresses->addWidget(number_box(key::kFindLastAddress, limits.firstAddress, limits.lastAddress,
                                  limits.lastAddress));
  addresses->addStretch(1);
  form->addRow(l_text("find meter addresses"), addresses);
  form->addRow(
      l_text("find meter probe timeout"),
      number_box(key::kFindTimeoutBox, static_cast<int>(limits.shortestProbeTimeout.count()),
                 static_cast<int>(limits.longestProbeTimeout.count()),
                 static_cast<int>(limits.defaultProbeTimeout.count())));

  auto* buttons = new QHBoxLayout;
  auto* startButton = scan_button("find meter start", key::kFindStartButton);
  auto* stopButton = scan_button("find meter stop", key::kFindStopButton);
  stopButton->setEnabled(false);
  connect(startButton, &QPushButton::clicked, this, [this] { start(); });
  connect(stopButton, &QPushButton::clicked, this, [this] { stop(); });
  buttons->addWidget(startButton);
  buttons->addWidget(stopButton);
  buttons->addStretch(1);

  auto* progress = new QProgressBar;
  progress->setObjectName(key::kFindProgress);
  // An empty bar until the first search; a range of 0 to 0 would show Qt's busy animation instead.
  progress->setRange(0, 1);
  progress->setValue(0);
  auto* progressText = new QLabel;
  progressText->setObjectName(key::kFindProgressText);
  progressText->setTextFormat(Qt::PlainText);
  progressText->setWordWrap(true);

  auto* list = new QTreeWidget;
  list->setObjectName(key::kFindList);
  list->setRootIsDecorated(false);
  list->setHeaderLabels({l_text("address"), l_text("baudrate"), l_text("find meter name"),
                         l_text("find meter version"), l_text("find meter serial"),
                         l_text("find meter note")});
  list->setMinimumSize(560, 160);
  connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { updateOk(); });
  connect(list, &QTreeWidget::itemDoubleClicked, this, [this] {
    // A double click on a row that cannot be chosen leaves the dialog open.
    if (choice()) accept();
  });

  auto* column = new QVBoxLayout(this);
  column->addLayout(form);
  column->addLayout(buttons);
  column->addWidget(progress);
  column->addWidget(progressText);
  column->addWidget(list, 1);
  column->addLayout(ok_cancel_row(this));
  // Needs the Ok button to be in the dialog already, since updateOk() looks it up by name. With
  // nothing selected it starts out disabled.
  updateOk();

  ticker_ = new QTimer(this);
  // A zero interval fires on each pass of the event loop once pending events are handled. The
  // timer runs only between start() and finish().
  ticker_->setInterval(0);
  connect(ticker_, &QTimer::timeout, this, [this] { step(); });
}

FindMeterDialog::~FindMeterDialog() {
  // Covers a dialog destroyed in the middle of a search without passing through done(), which
  // would otherwise leave the port with the search.
  if (scanning_) search_.stop();
}

void FindMeterDialog::start() {
  if (scanning()) return;
  auto* progressText = element<QLabel>(this, key::kFindProgressText);
  FindMeterRequest request;
  for (auto* rate : findChildren<QCheckBox*>())
    if (rate->objectName().startsWith(key::kFindRate) && rate->isChecked())
      request.bauds.push_back(rate->text().toInt());
  request.firstAddress = element<QSpinBox>(this, key::kFindFirstAddress)->value();
  request.lastAddress = element<QSpinBox>(this, key::kFindLastAddress)->value();
  request.port = element<QComboBox>(this, key::kFindPortBox)->currentText().trimmed();
  request.probeTimeout =
      std::chrono::milliseconds(element<QSpinBox>(this, key::kFindTimeoutBox)->value());
  if (request.port.isEmpty()) return progressText->setText(l_text("find meter no port"));
  if (request.bauds.empty()) return progressText->setText(l_text("find meter no rate"));
  if (request.firstAddress > request.lastAddress)
    return progressText->setText(l_text("find meter no addresses"));
  // The last check that can refuse. Up to here nothing of the previous search has been touched, so
  // after a refusal its rows stay listed and can still be chosen.
  if (const std::optional<QString> refused = search_.start(request))
    return progressText->setText(*refused);
  scanning_ = true;
  // Kept apart from the port box, which can be edited during or after the search; choice() must
  // name the port on which the meter answered.
  scannedPort_ = request.port;
  probed_ = 0;
  // rows_ and the list are emptied together, because the items hold indexes into rows_.
  rows_.clear();
  element<QTreeWidget>(this, key::kFindList)->clear();
  progressText->clear();
  auto* progress = element<QProgressBar>(this, key::kFindProgress);
  // One step for each rate and address: 2 rates with addresses 1 to 10 make 20. From the first
  // probe on, step() sets the range from the search's own total.
  progress->setRange(
      0, static_cast<int>(request.bauds.size()) * (request.lastAddress - request.firstAddress + 1));
  progress->setValue(0);
  element<QPushButton>(this, key::kFindStartButton)->setEnabled(false);
  element<QPushButton>(this, key::kFindStopButton)->setEnabled(true);
  updateOk();
  ticker_->start();
}

// One probe a pass: the dialog's loop handles the operator's input between
// probes.
void FindMeterDialog::step() {
  if (!scanning_) return ticker_->stop();
  const FindMeterStep made = search_.step();
  probed_ = made.probed;
  // The bar names the address and rate of the probe just made.
  auto* progress = element<QProgressBar>(this, key::kFindProgress);
  progress->setRange(0, static_cast<int>(made.total));
  progress->setValue(static_cast<int>(probed_));
  progress->setFormat(
      l_text("find meter trying").arg(made.slave).arg(made.baud).arg(probed_).arg(made.total));
  // Rows are added before the end is looked at, so that a meter found by the last probe is listed
  // and counted in the closing text.
  for (const FindMeterRow& row : made.rows) addRow(row);
  if (!made.ended) return;
  if (!made.lineFailure.isEmpty())
    return finish(l_text("find meter line failed").arg(made.lineFailure));
  finish(l_text("find meter finished").arg(metersListed()));
}

void FindMeterDialog::stop() {
  // Does nothing when no search runs, so done() can call it each time and the closing text of an
  // earlier search is not overwritten.
  if (!scanning_) return;
  finish(l_text("find meter stopped").arg(metersListed()));
}

// The common end of a search that ran out, failed or was stopped. It halts the timer and clears
// scanning_ before giving the port back, then restores the percentage format and the buttons. The
// rows stay, so a meter can still be chosen afterwards.
void FindMeterDialog::finish(const QString& text) {
  ticker_->stop();
  scanning_ = false;
  search_.stop();
  element<QProgressBar>(this, key::kFindProgress)->setFormat("%p%");
  element<QLabel>(this, key::kFindProgressText)->setText(text);
  element<QPushButton>(this, key::kFindStartButton)->setEnabled(true);
  element<QPushButton>(this, key::kFindStopButton)->setEnabled(false);
  updateOk();
}

void FindMeterDialog::addRow(const FindMeterRow& shown) {
  rows_.push_back(shown);
  auto* row = new QTreeWidgetItem(element<QTreeWidget>(this, key::kFindList));
  row->setText(0, QString::number(shown.slave));
  row->setText(1, QString::number(shown.baud));
  row->setText(2, shown.name);
  row->setText(3, shown.version);
  row->setText(4, shown.serial);
  row->setText(5, shown.note);
  row->setToolTip(5, shown.noteToolTip);
  // The index of the row just appended. rows_ only grows during a search, so the index stays valid
  // until start() clears both.
  row->setData(0, Qt::UserRole, static_cast<int>(rows_.size() - 1));
}

std::size_t FindMeterDialog::metersListed() const {
  // Counts rows where a meter answered, not rows that show only something wrong: three rows, one
  // of them without a meter, give 2.
  return static_cast<std::size_t>(
      std::count_if(rows_.begin(), rows_.end(), [](const FindMeterRow& row) { return row.meter; }));
}

std::optional<FindMeterChoice> FindMeterDialog::choice() const {
  auto* list = findChild<QTreeWidget*>(key::kFindList);
  if (!list) return std::nullopt;
  const QList<QTreeWidgetItem*> chosen = list->selectedItems();
  if (chosen.isEmpty()) return std::nullopt;
  const int index = chosen.front()->data(0, Qt::UserRole).toInt();
  // Guards the lookup against an index that rows_ no longer covers.
  if (index < 0 || index >= static_cast<int>(rows_.size())) return std::nullopt;
  const FindMeterRow& row = rows_[static_cast<std::size_t>(index)];
  // Rows that the main window's boxes cannot take are listed for information but never returned.
  if (!row.choosable) return std::nullopt;
  return FindMeterChoice{scannedPort_, row.baud, row.slave};
}

void FindMeterDialog::updateOk() {
  // The lookup by name may find no button, in which case nothing is done.
  if (auto* ok = findChild<QPushButton*>(key::kOkButton)) ok->setEnabled(choice().has_value());
}

// Ok with no meter the window can take changes nothing; any end stops the
// search and gives the port back.
void FindMeterDialog::done(int result) {
  // accept() can be called without the Ok button, as the double click does, so the disabled button
  // alone is not enough.
  if (result == QDialog::Accepted && !choice()) return;
  // Before the base class ends the dialog, so that the port is free again when exec() returns. The
  // selection, rows_ and scannedPort_ survive, and the caller can still ask choice().
  stop();
  QDialog::done(result);
}

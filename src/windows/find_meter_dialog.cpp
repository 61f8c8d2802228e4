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

#include "app/console_error.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/program_constants.h"
#include "link/modbus_master.h"
#include "windows/dialog_buttons.h"

namespace key = element_key;

namespace {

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

FindMeterDialog::FindMeterDialog(QWidget* parent, const QStringList& ports, const QString& port,
                                 const QList<int>& bauds, const LineSettingsInput& framing)
    : QDialog(parent), framing_(framing) {
  setObjectName(window_name::kFindMeter);
  setWindowTitle(l_text("find meter title"));
  setWindowIcon(program_icon());

  auto* form = new QFormLayout;
  auto* portBox = new QComboBox;
  portBox->setObjectName(key::kFindPortBox);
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
  addresses->addWidget(number_box(key::kFindFirstAddress, 1, 247, 1));
  addresses->addWidget(new QLabel("-"));
  addresses->addWidget(number_box(key::kFindLastAddress, 1, 247, 247));
  addresses->addStretch(1);
  form->addRow(l_text("find meter addresses"), addresses);
  form->addRow(l_text("find meter probe timeout"), number_box(key::kFindTimeoutBox, 10, 5000, 100));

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
    if (choice()) accept();
  });

  auto* column = new QVBoxLayout(this);
  column->addLayout(form);
  column->addLayout(buttons);
  column->addWidget(progress);
  column->addWidget(progressText);
  column->addWidget(list, 1);
  column->addLayout(ok_cancel_row(this));
  updateOk();

  ticker_ = new QTimer(this);
  ticker_->setInterval(0);
  connect(ticker_, &QTimer::timeout, this, [this] { step(); });
}

FindMeterDialog::~FindMeterDialog() = default;

void FindMeterDialog::start() {
  if (scanning()) return;
  auto* progressText = element<QLabel>(this, key::kFindProgressText);
  ScanPlan plan;
  for (auto* rate : findChildren<QCheckBox*>())
    if (rate->objectName().startsWith(key::kFindRate) && rate->isChecked())
      plan.bauds.push_back(rate->text().toInt());
  const int first = element<QSpinBox>(this, key::kFindFirstAddress)->value();
  const int last = element<QSpinBox>(this, key::kFindLastAddress)->value();
  const QString port = element<QComboBox>(this, key::kFindPortBox)->currentText().trimmed();
  if (port.isEmpty()) return progressText->setText(l_text("find meter no port"));
  if (plan.bauds.empty()) return progressText->setText(l_text("find meter no rate"));
  if (first > last) return progressText->setText(l_text("find meter no addresses"));
  for (int slave = first; slave <= last; ++slave) plan.slaves.push_back(slave);
  plan.probeTimeout =
      std::chrono::milliseconds(element<QSpinBox>(this, key::kFindTimeoutBox)->value());

  // The port is opened once, at the first rate; the scan changes the rate.
  LineSettingsInput settings = framing_;
  settings.port = port.toStdString();
  settings.baudRate = std::to_string(plan.bauds.front());
  auto opened = std::make_unique<SerialPort>();
  Status ready = opened->configure(settings);
  if (ready) ready = opened->open();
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
    return progressText->setText(
        l_text("find meter port failed").arg(port, QString::fromStdString(ready.failure().text)));
  }
  port_ = std::move(opened);
  master_ = std::move(master);
  scan_ = std::make_unique<BusScan>(*port_, *master_, plan);
  scannedPort_ = port;
  probed_ = 0;
  found_.clear();
  element<QTreeWidget>(this, key::kFindList)->clear();
  element<QLabel>(this, key::kFindProgressText)->clear();
  auto* progress = element<QProgressBar>(this, key::kFindProgress);
  progress->setRange(0, static_cast<int>(scan_->total()));
  progress->setValue(0);
  element<QPushButton>(this, key::kFindStartButton)->setEnabled(false);
  element<QPushButton>(this, key::kFindStopButton)->setEnabled(true);
  updateOk();
  ticker_->start();
}

// One probe a pass: the dialog's loop handles the operator's input between
// probes.
void FindMeterDialog::step() {
  if (!scan_) return ticker_->stop();
  if (scan_->done()) {
    if (scan_->lineFailure())
      return finish(
          l_text("find meter line failed").arg(QString::fromStdString(scan_->lineFailure()->text)));
    return finish(l_text("find meter finished").arg(found_.size()));
  }
  const ScanProbe probe = scan_->current();
  const ProbeOutcome outcome = scan_->next();
  probed_ = scan_->probed();
  // The bar names the address and rate of the probe just made.
  auto* progress = element<QProgressBar>(this, key::kFindProgress);
  progress->setValue(static_cast<int>(probed_));
  progress->setFormat(l_text("find meter trying")
                          .arg(probe.slave)
                          .arg(probe.baud)
                          .arg(probed_)
                          .arg(scan_->total()));
  if (outcome.found) {
    found_.push_back(*outcome.found);
    addRow(*outcome.found);
  }
}

void FindMeterDialog::stop() {
  if (!scan_) return;
  scan_->stop();
  finish(l_text("find meter stopped").arg(found_.size()));
}

void FindMeterDialog::finish(const QString& text) {
  ticker_->stop();
  scan_.reset();
  master_.reset();
  port_.reset();
  element<QProgressBar>(this, key::kFindProgress)->setFormat("%p%");
  element<QLabel>(this, key::kFindProgressText)->setText(text);
  element<QPushButton>(this, key::kFindStartButton)->setEnabled(true);
  element<QPushButton>(this, key::kFindStopButton)->setEnabled(false);
  updateOk();
}

void FindMeterDialog::addRow(const FoundMeter& meter) {
  const Identification& id = meter.identification;
  auto* row = new QTreeWidgetItem(element<QTreeWidget>(this, key::kFindList));
  row->setText(0, QString::number(meter.slave));
  row->setText(1, QString::number(meter.baud));
  row->setText(2, QString::fromStdString(id.name.empty() ? "-" : id.name));
  row->setText(3, QString::fromStdString(id.versionText));
  row->setText(4, meter.serialRead ? QString::number(id.serialNumber) : QString("-"));
  if (meter.slave > kWindowHighestAddress)
    row->setText(5, l_text("find meter above window").arg(meter.slave));
  row->setData(0, Qt::UserRole, static_cast<int>(found_.size() - 1));
}

std::optional<FindMeterChoice> FindMeterDialog::choice() const {
  auto* list = findChild<QTreeWidget*>(key::kFindList);
  if (!list) return std::nullopt;
  const QList<QTreeWidgetItem*> chosen = list->selectedItems();
  if (chosen.isEmpty()) return std::nullopt;
  const int index = chosen.front()->data(0, Qt::UserRole).toInt();
  if (index < 0 || index >= static_cast<int>(found_.size())) return std::nullopt;
  const FoundMeter& meter = found_[static_cast<std::size_t>(index)];
  if (meter.slave > kWindowHighestAddress) return std::nullopt;
  return FindMeterChoice{scannedPort_, meter.baud, meter.slave};
}

void FindMeterDialog::updateOk() {
  if (auto* ok = findChild<QPushButton*>(key::kOkButton)) ok->setEnabled(choice().has_value());
}

// Ok with no meter the window can take changes nothing; any end stops the
// scan and closes the port.
void FindMeterDialog::done(int result) {
  if (result == QDialog::Accepted && !choice()) return;
  stop();
  QDialog::done(result);
}

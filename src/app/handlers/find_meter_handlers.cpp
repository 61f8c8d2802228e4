#include "app/handlers/find_meter_handlers.h"

#include <QComboBox>
#include <QSpinBox>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/failure_report.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "windows/find_meter_dialog.h"
#include "windows/modal.h"

namespace key = element_key;

void on_find_meter(Program& program, const Event&) {
  ProgramState& state = program.state();
  QWidget* window = program.mainwindow();
  if (state.connectstatus())
    return show_failure(program, {l_text("find meter connected"), l_text("find meter connected")});
  const SettingsValues& s = state.settings;
  const LineSettingsInput framing{std::string(),           std::string(),
                                  std_text(s.serstopbits), std_text(s.serbytesize),
                                  std_text(s.serparity),   std_text(s.serxonxoff)};
  FindMeterDialog dialog(window, state.comlist, element_text(window, key::kPortBox),
                         state.baudRatelist, framing);
  if (run_modal(dialog) != QDialog::Accepted) return;
  const std::optional<FindMeterChoice> chosen = dialog.choice();
  if (!chosen) return;
  // The port the meter answered on goes into the port box, listed or not.
  if (auto* ports = element<QComboBox>(window, key::kPortBox)) {
    if (ports->findText(chosen->port) < 0) ports->addItem(chosen->port);
    ports->setCurrentText(chosen->port);
  }
  set_element_text(window, key::kBaudBox, QString::number(chosen->baud));
  if (auto* address = element<QSpinBox>(window, key::kAddressBox)) address->setValue(chosen->slave);
  set_element_text(
      window, key::kStatusBar,
      l_text("find meter chosen").arg(chosen->port).arg(chosen->baud).arg(chosen->slave));
}

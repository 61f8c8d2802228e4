#include "app/field_freshness.h"

#include <QComboBox>
#include <QPalette>
#include <QSpinBox>
#include <QWidget>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/program.h"

namespace key = element_key;

namespace {

// Why a field's text is not current, or empty when it is.
QString why_stale(Program& program, const FieldReading& reading) {
  const ProgramState& state = program.state();
  if (!reading.failure.isEmpty()) return l_text("stale read failed").arg(reading.failure);
  if (!state.connectstatus()) return l_text("stale disconnected");
  if (reading.connection != state.connectionNumber) return l_text("stale reconnected");
  QWidget* window = program.mainwindow();
  if (auto* address = element<QSpinBox>(window, key::kAddressBox);
      address && address->value() != reading.slave)
    return l_text("stale address").arg(address->value());
  if (auto* port = element<QComboBox>(window, key::kPortBox);
      port && port->currentText() != reading.port)
    return l_text("stale port").arg(port->currentText());
  return {};
}

QString where_read(const FieldReading& reading) {
  if (!reading.everRead) return l_text("value never read");
  return l_text("value read")
      .arg(QString::number(reading.slave), reading.port,
           reading.readAt.toString("yyyy-MM-dd HH:mm:ss"));
}

// The disabled-text colour of the widget's palette for its text roles, or
// the inherited palette back.
void draw_stale(QWidget* widget, bool stale) {
  if (!stale) {
    widget->setPalette(QPalette());
    return;
  }
  QPalette palette = widget->palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    const QColor disabled = palette.color(QPalette::Disabled, role);
    palette.setColor(QPalette::Active, role, disabled);
    palette.setColor(QPalette::Inactive, role, disabled);
  }
  widget->setPalette(palette);
}

}  // namespace

const std::vector<const char*>& meter_value_fields() {
  static const std::vector<const char*> keys = {
      key::kNameText,      key::kVersionText,  key::kSerialText,        key::kFlowField,
      key::kVelocityField, key::kVolumeField,  key::kKqField,           key::kKfField,
      key::kDnBox,         key::kFieldTypeBox, key::kFieldTypeFrequency};
  return keys;
}

void fields_read(Program& program, std::initializer_list<const char*> keys, int slave) {
  ProgramState& state = program.state();
  for (const char* field : keys)
    state.readings[field] = FieldReading{true,  QDateTime::currentDateTime(), state.connectedPort,
                                         slave, state.connectionNumber,       QString()};
}

void fields_read_failed(Program& program, std::initializer_list<const char*> keys,
                        const QString& why) {
  for (const char* field : keys) program.state().readings[field].failure = why;
}

FieldLook field_look(Program& program, const QString& field) {
  const FieldReading reading = program.state().readings.value(field);
  if (!reading.everRead && reading.failure.isEmpty()) return {true, l_text("value never read")};
  const QString why = why_stale(program, reading);
  if (why.isEmpty()) return {false, where_read(reading)};
  return {true, l_text("value stale").arg(why) + "\n" + where_read(reading)};
}

void refresh_field_looks(Program& program) {
  QWidget* window = program.mainwindow();
  if (!window) return;
  for (const char* field : meter_value_fields()) {
    QWidget* widget = window->findChild<QWidget*>(field);
    if (!widget) continue;
    const FieldLook look = field_look(program, field);
    draw_stale(widget, look.stale);
    widget->setToolTip(look.toolTip);
  }
}

/*
 * Decides whether each meter value on the main window is current, outdated or typed over, and
 * draws it so. The functions that record reads and failures fill a map in the program state, keyed
 * by field. field_look() compares a record with the present connection, boxes and text, and
 * refresh_field_looks() turns the answer into a palette and tooltip. Recording does not redraw, so
 * a refresh has to follow it.
 */
#include "app/field_freshness.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QSpinBox>
#include <QWidget>
#include <algorithm>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/program.h"

namespace key = element_key;

namespace {

// Why a field's text is not current, or empty when it is.
QString why_stale(Program& program, const FieldReading& reading) {
  const ProgramState& state = program.state();
  // The first reason that applies is the one reported, so a failed read hides a lost connection or
  // a changed address.
  if (!reading.failure.isEmpty()) return l_text("stale read failed").arg(reading.failure);
  if (!state.connectstatus()) return l_text("stale disconnected");
  // A value recorded under connection 3 is stale once the number is 4, even on the same port and
  // address.
  if (reading.connection != state.connectionNumber) return l_text("stale reconnected");
  // These compare with what the boxes show now. A value read at address 5 goes stale when the box
  // is turned to 7 and is current again at 5, as the record itself is unchanged. A box that is not
  // found is skipped.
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
  // One arg() call with all three texts, so a "%2" inside a port name is not replaced in turn.
  return l_text("value read")
      .arg(QString::number(reading.slave), reading.port,
           reading.readAt.toString("yyyy-MM-dd HH:mm:ss"));
}

// The ground of a box whose text was typed: a pale amber that neither the
// normal nor the stale look uses, with black text on it in any theme.
const QColor kEditedGround(0xff, 0xec, 0xb3);

// Fresh: the inherited palette. Stale: the disabled-text colour of the
// widget's palette for its text roles. Edited: the amber ground.
void draw_look(QWidget* widget, FieldLook::Look look) {
  // Back to the inherited palette first. Otherwise a box going from edited to stale would keep the
  // amber ground, because the copy below starts from the widget's present colours.
  widget->setPalette(QPalette());
  if (look == FieldLook::Look::Fresh) return;
  QPalette palette = widget->palette();
  // The Disabled group is left alone, since the stale look takes its colours from there.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    if (look == FieldLook::Look::Edited) {
      palette.setColor(group, QPalette::Base, kEditedGround);
      palette.setColor(group, QPalette::Text, Qt::black);
      continue;
    }
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      palette.setColor(group, role, palette.color(QPalette::Disabled, role));
  }
  widget->setPalette(palette);
}

bool is_typed_parameter_field(const QString& field) {
  const auto& typed = typed_parameter_fields();
  return std::find(typed.begin(), typed.end(), field) != typed.end();
}

// The operator's text differs from what the meter's value gave (from an
// empty box when nothing was ever read).
bool text_edited(Program& program, const QString& field, const FieldReading& reading) {
  if (!is_typed_parameter_field(field)) return false;
  const QString now = element_text(program.mainwindow(), field);
  // If a read left "1.25", typing "1.3" makes the field edited and going back to "1.25" undoes
  // that. It is a comparison of texts, so "1.250" counts as edited.
  return now != (reading.everRead ? reading.shownText : QString());
}

}  // namespace

const std::vector<const char*>& meter_value_fields() {
  static const std::vector<const char*> keys = {
      key::kNameText,      key::kVersionText,  key::kSerialText,        key::kFlowField,
      key::kVelocityField, key::kVolumeField,  key::kKqField,           key::kKfField,
      key::kDnBox,         key::kFieldTypeBox, key::kFieldTypeFrequency};
  return keys;
}

const std::vector<const char*>& typed_parameter_fields() {
  static const std::vector<const char*> keys = {key::kKqField, key::kKfField, key::kDnBox,
                                                key::kFieldTypeBox};
  return keys;
}

void fields_read(Program& program, std::initializer_list<const char*> keys, int slave,
                 const QDateTime& at) {
  ProgramState& state = program.state();
  for (const char* field : keys) {
    // Starting from an empty record clears both an earlier read failure and an earlier write
    // failure.
    FieldReading reading;
    reading.everRead = true;
    reading.readAt = at;
    reading.port = state.connectedPort;
    reading.slave = slave;
    reading.connection = state.connectionNumber;
    // Taken from the widget, so the caller must have put the new value there before calling.
    // Otherwise the old text is recorded and the new one then looks typed.
    reading.shownText = element_text(program.mainwindow(), field);
    state.readings[field] = reading;
  }
}

void fields_read_failed(Program& program, std::initializer_list<const char*> keys,
                        const QString& why) {
  // The time, port and address of the last good read stay for the tooltip. A field without a
  // record gets one here, with everRead still false.
  for (const char* field : keys) program.state().readings[field].failure = why;
}

void field_write_failed(Program& program, const char* field, const QString& why) {
  program.state().readings[field].writeFailure = why;
}

FieldLook field_look(Program& program, const QString& field) {
  using Look = FieldLook::Look;
  // value() gives a default record for an unknown field and does not add it to the map.
  const FieldReading reading = program.state().readings.value(field);
  // Typed text outranks staleness. The reason why the meter's value is stale then moves into the
  // tooltip.
  if (text_edited(program, field, reading)) {
    // Then what is known of the meter's value: why it is not current, if
    // so, and where it was read.
    QString tip = l_text("value typed");
    if (!reading.writeFailure.isEmpty()) tip += "\n" + reading.writeFailure;
    // For a field never read and without a failure no reason is looked up; where_read() already
    // says that it was never read.
    const QString why =
        reading.everRead || !reading.failure.isEmpty() ? why_stale(program, reading) : QString();
    if (!why.isEmpty()) tip += "\n" + l_text("value stale").arg(why);
    return {Look::Edited, tip + "\n" + where_read(reading)};
  }
  if (!reading.everRead && reading.failure.isEmpty()) return {Look::Stale, where_read(reading)};
  // A first read that failed also gets here, so its tooltip gives the failure and then says that
  // the value was never read.
  const QString why = why_stale(program, reading);
  if (why.isEmpty()) return {Look::Fresh, where_read(reading)};
  return {Look::Stale, l_text("value stale").arg(why) + "\n" + where_read(reading)};
}

void refresh_field_looks(Program& program) {
  QWidget* window = program.mainwindow();
  if (!window) return;
  for (const char* field : meter_value_fields()) {
    // findChild() rather than element(), so a missing field is skipped without a warning on every
    // redraw.
    QWidget* widget = window->findChild<QWidget*>(field);
    if (!widget) continue;
    const FieldLook look = field_look(program, field);
    // Palette and tooltip change but no text, so the text signals connected in follow_typed_text()
    // do not lead back here.
    draw_look(widget, look.look);
    widget->setToolTip(look.toolTip);
  }
}

// The main window must exist by now. Call it once per window, as another call would add a second
// set of connections.
void follow_typed_text(Program& program) {
  QWidget* window = program.mainwindow();
  for (const char* field : typed_parameter_fields()) {
    QWidget* widget = window->findChild<QWidget*>(field);
    // Holds the program by reference, so the program must outlive these boxes; the connections end
    // with their box. A change in one box redraws all the fields.
    const auto redraw = [&program] { refresh_field_looks(program); };
    if (auto* combo = qobject_cast<QComboBox*>(widget))
      QObject::connect(combo, &QComboBox::currentTextChanged, combo, redraw);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
      QObject::connect(edit, &QLineEdit::textChanged, edit, redraw);
  }
}

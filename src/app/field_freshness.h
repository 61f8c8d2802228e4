#pragma once
// Where and when each meter value that the main window shows was read, and
// whether it is still current. A field's text stays as it is when a read
// fails or the line changes, but a text that did not come from the last read
// of it over the current connection at the address shown is drawn in the
// palette's disabled-text colour, with a tooltip that says where and when it
// was read (or that it never was) and why it is not current. A successful
// read brings back the normal look.
//
// A parameter box whose text the operator has changed since the meter's
// value was put there (by a read, or by the read-back after a write) holds
// no meter value at all: it is drawn in a third look, on a tinted ground,
// with a tooltip that says the text was typed and not yet written, and why
// the last write of it failed, if it did. The text is compared with the one
// the meter's value gave, so typing the same text again is no edit.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <initializer_list>
#include <vector>

class Program;

// The last read of one field.
struct FieldReading {
  bool everRead = false;  // a read ever succeeded
  QDateTime readAt;       // of the last successful read
  QString port;
  int slave = 0;
  int connection = 0;    // ProgramState::connectionNumber at that read
  QString failure;       // why the last read failed; empty when it succeeded
  QString shownText;     // the field's text as that read left it
  QString writeFailure;  // why the last write of the typed text failed
};

// The main window's fields that show values read from the meter, by element
// key.
const std::vector<const char*>& meter_value_fields();
// Of those, the boxes the operator types a parameter's new value into.
const std::vector<const char*>& typed_parameter_fields();

// The fields' texts came from a successful read at `at` (just now unless
// given), over the current connection from `slave`.
void fields_read(Program& program, std::initializer_list<const char*> keys, int slave,
                 const QDateTime& at = QDateTime::currentDateTime());

// The last read of the fields failed (or gave a value that cannot be shown):
// their texts stay but are no longer current.
void fields_read_failed(Program& program, std::initializer_list<const char*> keys,
                        const QString& why);

// A write of the field's typed text failed or was refused; `why` is a whole
// sentence for its tooltip. The record is cleared by the next good read.
void field_write_failed(Program& program, const char* field, const QString& why);

// Draws every field as current, stale or edited, from the records, the
// connection and what the port and address boxes show now.
void refresh_field_looks(Program& program);

// Redraws a parameter box as soon as its text changes, so that typing shows
// the edited look at once.
void follow_typed_text(Program& program);

// The look and the tooltip of one field as refresh_field_looks() decides
// them, for the window and its tests.
struct FieldLook {
  enum class Look { Fresh, Stale, Edited };
  Look look = Look::Stale;
  QString toolTip;
};
FieldLook field_look(Program& program, const QString& key);

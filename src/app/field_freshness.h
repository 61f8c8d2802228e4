#pragma once
// Where and when each meter value that the main window shows was read, and
// whether it is still current. A field's text stays as it is when a read
// fails or the line changes, but a text that did not come from the last read
// of it over the current connection at the address shown is drawn in the
// palette's disabled-text colour, with a tooltip that says where and when it
// was read (or that it never was) and why it is not current. A successful
// read brings back the normal look.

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
  int connection = 0;  // ProgramState::connectionNumber at that read
  QString failure;     // why the last read failed; empty when it succeeded
};

// The main window's fields that show values read from the meter, by element
// key.
const std::vector<const char*>& meter_value_fields();

// The fields' texts came from a successful read just now, over the current
// connection from `slave`.
void fields_read(Program& program, std::initializer_list<const char*> keys, int slave);

// The last read of the fields failed (or gave a value that cannot be shown):
// their texts stay but are no longer current.
void fields_read_failed(Program& program, std::initializer_list<const char*> keys,
                        const QString& why);

// Draws every field as current or stale, from the records, the connection and
// what the port and address boxes show now.
void refresh_field_looks(Program& program);

// The tooltip and the stale state of one field as refresh_field_looks()
// decides them, for the window and its tests.
struct FieldLook {
  bool stale = true;
  QString toolTip;
};
FieldLook field_look(Program& program, const QString& key);

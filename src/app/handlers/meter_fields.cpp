/*
 * Turns raw register values into the texts of the main window's fields and records those fields as
 * read or as failed. One table ties a register address to its fields and row label; a switch on
 * the same address makes the texts. show_register_value pairs the two by position, and
 * show_meter_readings runs it over a batch of readings.
 */
#include "app/handlers/meter_fields.h"

#include <QString>
#include <chrono>
#include <optional>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/main_window.h"
#include "app/field_freshness.h"
#include "app/handlers/failure_report.h"
#include "app/qt_text.h"
#include "device/encodings.h"
#include "device/register_map.h"
#include "device/snapshot_workflow.h"

namespace key = element_key;

namespace {

struct RegisterFields {
  int address;
  std::vector<const char*> fields;
  const char* label;  // the language key of the row's label
};

const std::vector<RegisterFields>& register_table() {
  static const std::vector<RegisterFields> table = {
      {reg::kSwVersion, {key::kNameText, key::kVersionText}, "version"},
      {reg::kSerialNumber, {key::kSerialText}, "serial#"},
      {reg::kCoeffKq, {key::kKqField}, "Coefficient Kq"},
      {reg::kCoeffKf, {key::kKfField}, "\u0421oefficient Kf"},
      {reg::kDn, {key::kDnBox}, "DN Type"},
      {reg::kFieldType, {key::kFieldTypeBox, key::kFieldTypeFrequency}, "Field Type"},
  };
  return table;
}

// The pointer stays valid for the whole run, since it points into a static table that is never
// changed.
const RegisterFields* fields_of(int address) {
  for (const RegisterFields& entry : register_table())
    if (entry.address == address) return &entry;
  return nullptr;
}

// The texts of the register's fields, in the order of its fields; none when
// the value has no text.
std::optional<std::vector<QString>> texts_of(int address, std::uint16_t value) {
  // Each list needs one text for each field in the register's table entry, in the same order,
  // because show_register_value indexes it by field position. A new register needs both a table
  // entry and a case here.
  switch (address) {
    case reg::kSwVersion: {
      const auto version = safe_split_two_byte_int(value);
      if (!version) return std::nullopt;
      return std::vector<QString>{qtext(software_name(value)), qtext(version.value())};
    }
    case reg::kSerialNumber:
      return std::vector<QString>{QString::number(value)};
    case reg::kCoeffKq:
    case reg::kCoeffKf:
      return std::vector<QString>{qtext(coefficient_text(value))};
    case reg::kDn:
      if (const auto text = dn_text(value)) return std::vector<QString>{qtext(*text)};
      return std::nullopt;
    case reg::kFieldType:
      if (const auto row = field_type_row(value))
        return std::vector<QString>{qtext(row->name), qtext(row->frequency)};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::vector<const char*> register_fields(int address) {
  const RegisterFields* entry = fields_of(address);
  return entry ? entry->fields : std::vector<const char*>{};
}

bool show_register_value(Program& program, int address, std::uint16_t value, int slave,
                         const QDateTime& at) {
  const RegisterFields* entry = fields_of(address);
  const auto texts = texts_of(address, value);
  if (!entry || !texts) return false;
  for (std::size_t i = 0; i < entry->fields.size(); ++i)
    set_element_text(program.mainwindow(), entry->fields[i], (*texts)[i]);
  for (const char* field : entry->fields) fields_read(program, {field}, slave, at);
  return true;
}

void show_meter_readings(Program& program, const std::vector<MeterReading>& readings) {
  for (const MeterReading& reading : readings) {
    // The cast drops what is below a millisecond: 1500.9 ms becomes 1500. The count is taken as
    // time since 1970 UTC, so readAt has to use that epoch.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(reading.readAt.time_since_epoch())
            .count());
    if (show_register_value(program, reading.address, reading.value, reading.slave, at)) continue;
    const RegisterFields* entry = fields_of(reading.address);
    // False has two causes. Without an entry there is no field to mark, so the reading is skipped;
    // with one, the value had no text, and its fields are marked failed with the reason.
    if (!entry) continue;
    const QString why =
        register_value_not_in_table(entry->label, reading.address, reading.value).text;
    for (const char* field : entry->fields) fields_read_failed(program, {field}, why);
  }
}

#pragma once
// A snapshot: one meter's identification and its four parameters at one
// moment, as a versioned JSON document. The raw register values are the
// truth; the parameters' texts are there for people and must agree with
// their raw values. The meter's software name and version text are kept as
// written.
//
//   {
//     "format": "flowtool-snapshot",
//     "version": 1,
//     "tool": "flowtool-cli 1.0.2",
//     "time": "2026-12-16T09:30:00Z",
//     "meter": {"slave": 1, "software": "Virdal-K", "version": "01.06.02",
//               "versionNumber": 10602, "serialNumber": 1234},
//     "parameters": {
//       "kq": {"raw": 5700, "text": "0.57"},
//       "kf": {"raw": 10000, "text": "1"},
//       "dn": {"raw": 11, "text": "50"},
//       "field-type": {"raw": 1, "text": "Type2 2.500 Hz"}
//     }
//   }
//
// The library writes and reads the document, compares it with the meter's
// values and plans a restore (and snapshot_workflow.h does the work with the
// meter); the window and the command line share all of it, so a file written
// by one is read by the other.
//
// read_snapshot() is a pure function (text in, a snapshot or a refusal out)
// and checks every field's presence, type and range, and each parameter text
// against its raw value: a hand-edited file is refused with one line saying
// what is wrong.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/meter.h"
#include "device/parameters.h"
#include "result.h"

inline constexpr std::string_view kSnapshotFormat = "flowtool-snapshot";
inline constexpr int kSnapshotVersion = 1;
// Far more than any snapshot; a larger file is not read at all.
inline constexpr std::size_t kSnapshotMaxBytes = 64 * 1024;

struct Snapshot {
  std::string tool;  // the tool and version that took it
  std::string time;  // UTC, ISO 8601
  int slave = 1;
  Identification meter;
  // Raw register values in the order of kParameters.
  std::array<std::uint16_t, kParameters.size()> raw{};

  std::uint16_t rawOf(Parameter parameter) const;
};

// Raw register values of the four parameters, in the order of kParameters.
using ParameterValues = std::array<std::uint16_t, kParameters.size()>;

// The parameters of a snapshot whose raw value the meter would refuse (a DN
// or field type past its table): such a snapshot cannot be restored.
std::vector<Parameter> parameters_outside_table(const Snapshot& snapshot);

// "meter-1234-2026-12-16.json": the file name proposed for a snapshot.
std::string snapshot_file_name(const Snapshot& snapshot);

// One parameter, as the snapshot holds it and as the meter does.
struct ParameterComparison {
  Parameter parameter;
  std::uint16_t snapshot;
  std::uint16_t meter;

  bool differs() const { return snapshot != meter; }
};

// All four parameters, in the order of kParameters.
std::vector<ParameterComparison> compare_with_meter(const Snapshot& snapshot,
                                                    const ParameterValues& meter);
// What a restore writes: only the parameters that differ, in the order of
// kParameters.
std::vector<ParameterComparison> restore_plan(const Snapshot& snapshot,
                                              const ParameterValues& meter);

// The guard for a snapshot and a meter: none when the serial numbers agree,
// else "the snapshot is of the meter with serial number 1234, this meter's
// is 5678". A snapshot is compared with, or restored to, another meter only
// when the operator says so.
std::optional<std::string> serial_number_mismatch(const Snapshot& snapshot,
                                                  std::uint16_t meterSerial);

// The document, indented, ending with a newline. A raw value past its table
// gets a null text (and such a document is not read back as a snapshot).
std::string snapshot_document(const Snapshot& snapshot);

Result<Snapshot> read_snapshot(std::string_view text);

// Whether the meter would take the raw value: a coefficient up to its
// maximum, a DN or field type inside its table.
bool raw_value_accepted(Parameter parameter, std::uint16_t raw);

#pragma once
// A snapshot: one meter's identification and its four parameters at one
// moment, as a versioned JSON document. The raw register values are the
// truth; the texts are there for people and must agree with the raw values.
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
// read_snapshot() is a pure function (text in, a snapshot or a refusal out)
// and checks everything: a hand-edited file is refused with one line saying
// what is wrong.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// The document, indented, ending with a newline. A raw value past its table
// gets a null text (and such a document is not read back as a snapshot).
std::string snapshot_document(const Snapshot& snapshot);

Result<Snapshot> read_snapshot(std::string_view text);

// Whether the meter would take the raw value: a coefficient up to its
// maximum, a DN or field type inside its table.
bool raw_value_accepted(Parameter parameter, std::uint16_t raw);

#pragma once
// Snapshots to and from the meter and the file system.

#include <array>
#include <cstdint>
#include <string>

#include "cli/snapshot.h"
#include "device/meter.h"
#include "result.h"

using ParameterValues = std::array<std::uint16_t, kParameters.size()>;

// The four parameters, in the order of kParameters; the failure names the
// parameter whose read failed (as `failedParameter`).
Result<ParameterValues> read_parameter_values(Meter& meter, Parameter* failedParameter);

// The file read and checked; the failure says why it is not a valid snapshot
// (or cannot be read).
Result<Snapshot> load_snapshot(const std::string& path);

// Written whole or not at all: a temporary file beside it, then renamed over.
Status save_text_file(const std::string& path, const std::string& text);

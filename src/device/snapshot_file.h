#pragma once
// Snapshot files: read and checked, or written whole.

#include <string>

#include "device/snapshot.h"
#include "result.h"

// The file read and checked; the failure says why it is not a valid snapshot
// (or cannot be read).
Result<Snapshot> load_snapshot(const std::string& path);

// Written whole or not at all: a temporary file beside it, then renamed over
// any file of that name.
Status save_text_file(const std::string& path, const std::string& text);

// As save_text_file(), but an existing file of that name (an as-found record,
// say) is kept and the write refused. The check and the rename are one step,
// so a file that appears meanwhile is not overwritten either.
Status save_new_text_file(const std::string& path, const std::string& text);

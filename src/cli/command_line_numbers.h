#pragma once
// Numbers as typed on the command line: whole numbers in a range, decimal
// seconds kept to the microsecond, address ranges and rate lists. Pure
// functions; a refused text fails with what is accepted.

#include <chrono>
#include <string_view>
#include <vector>

#include "result.h"

// Decimal digits only (no sign, no blanks), from `low` to `high`.
Result<long> whole_number_in(std::string_view text, long low, long high);

// "1", "0.2", ".5", "2.": a decimal number of seconds without sign or
// exponent, at most six decimals, from `low` to `high` microseconds.
Result<std::chrono::microseconds> decimal_seconds(std::string_view text,
                                                  std::chrono::microseconds low,
                                                  std::chrono::microseconds high);

// "5", "1-30", "1-10,17,20-25": numbers from `low` to `high`, ascending
// without repeats whatever the order typed.
Result<std::vector<int>> number_ranges(std::string_view text, int low, int high);

// "9600,19200": numbers separated by commas, in the order typed, without
// repeats; each is checked by the caller.
Result<std::vector<std::string_view>> comma_list(std::string_view text);

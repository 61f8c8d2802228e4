#pragma once
// The rows of a measurement log: flow, velocity and volume of one sample,
// each with its number or why it failed. The command line's poll and the
// window's trend export write the same CSV from here, so that a file from
// one reads like a file from the other.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "result.h"

class Meter;

// One measured value of a sample: its number, or why it failed.
struct SampleValue {
  std::optional<double> value;
  std::optional<Failure> failure;
  std::string cause;  // the failure in plain words
};

// Flow, velocity and volume, in that order.
using Sample = std::array<SampleValue, 3>;

// The three measurements, in the order of a sample and of the columns.
enum class Measurement { Flow, Velocity, Volume };

// How one measurement is named and written, the one place for its decimals
// and its unit.
struct ValueColumn {
  const char* name;       // text and JSON
  const char* csvName;    // CSV header
  const char* errorName;  // CSV header and JSON key of its failure
  // Decimals in the command line's texts and in CSV: the volume to the
  // resolution of its fraction register, so that a totalizer's increment
  // over a short test can be checked.
  int decimals;
  // Decimals in the window's fields and figures.
  int windowDecimals;
  const char* unit;  // empty: the register map gives none
};

extern const std::array<ValueColumn, 3> kMeasurementColumns;

const ValueColumn& measurement_column(Measurement measurement);

// How numbers and fields are written: the separator between fields, and a
// decimal comma for spreadsheets with such regional settings.
struct CsvStyle {
  char separator = ',';
  bool decimalComma = false;
};

// The separators a CSV may take: ',', ';' and tab. With a decimal comma the
// separator must be another than ',', or a number would split in two.
inline constexpr std::array<char, 3> kCsvSeparators = {',', ';', '\t'};
bool csv_style_usable(const CsvStyle& style);

// The value with its column's decimals, a comma for the point when asked.
std::string measurement_number(double value, int decimals, bool decimalComma);

// "time,flow_m3h,velocity_ms,volume,flow_error,velocity_error,volume_error"
std::string measurement_csv_header(const CsvStyle& style);
// The time, the three numbers (empty where one failed), then the three
// failures' causes (empty where none failed).
std::string measurement_csv_row(const std::string& time, const Sample& sample,
                                const CsvStyle& style);

// Flow, velocity and volume of one sample, each read on its own: one that
// fails leaves the others. Once the line is gone nothing more is sent in the
// sample; the values after it carry the same failure. `cause` words each
// failure for the front end that shows it.
Sample read_sample(Meter& meter, const std::function<std::string(const Failure&)>& cause);

/*
 * Takes one sample from the meter and writes samples as CSV. Table, enum and sample share one
 * order, and values are matched to their columns by index alone, so a change to one needs the same
 * change in the others. The writers use the style as given; csv_style_usable() is the check to
 * make before them.
 */
#include "device/measurement_rows.h"

#include "device/encodings.h"
#include "device/meter.h"

const std::array<ValueColumn, 3> kMeasurementColumns = {{
    {"flow", "flow_m3h", "flow_error", 6, 6, "m3/h"},
    {"velocity", "velocity_ms", "velocity_error", 4, 4, "m/s"},
    // The fraction register is a single-precision value below one: six
    // decimals are what it resolves.
    {"volume", "volume", "volume_error", 6, 2, ""},
}};

const ValueColumn& measurement_column(Measurement measurement) {
  return kMeasurementColumns[static_cast<std::size_t>(measurement)];
}

namespace {

// A CSV field: quoted when it holds the separator, a quote or a line break.
std::string csv_field(const std::string& text, char separator) {
  if (text.find_first_of(std::string("\"\n\r") + separator) == std::string::npos) return text;
  std::string quoted = "\"";
  // A quote inside the field is doubled, so a"b is written as "a""b".
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

bool csv_style_usable(const CsvStyle& style) {
  bool known = false;
  for (const char separator : kCsvSeparators) known = known || separator == style.separator;
  return known && !(style.decimalComma && style.separator == ',');
}

std::string measurement_number(double value, int decimals, bool decimalComma) {
  std::string text = fixed_point(value, decimals);
  if (decimalComma)
    for (char& c : text)
      if (c == '.') c = ',';
  return text;
}

std::string measurement_csv_header(const CsvStyle& style) {
  std::string header = "time";
  // The name is made a std::string first: a char plus a const char* would move the pointer instead
  // of joining texts.
  for (const ValueColumn& column : kMeasurementColumns)
    header += style.separator + std::string(column.csvName);
  for (const ValueColumn& column : kMeasurementColumns)
    header += style.separator + std::string(column.errorName);
  return header;
}

std::string measurement_csv_row(const std::string& time, const Sample& sample,
                                const CsvStyle& style) {
  std::string row = time;
  // A failed value still writes its separator, so the later columns stay in place.
  for (std::size_t i = 0; i < kMeasurementColumns.size(); ++i)
    row += style.separator +
           (sample[i].value ? measurement_number(*sample[i].value, kMeasurementColumns[i].decimals,
                                                 style.decimalComma)
                            : std::string());
  for (const SampleValue& value : sample)
    row += style.separator + (value.failure ? csv_field(value.cause, style.separator) : "");
  return row;
}

Sample read_sample(Meter& meter, const std::function<std::string(const Failure&)>& cause) {
  Sample values;
  // Points into `values`, whose elements stay put while the sample is read.
  const Failure* lost = nullptr;
  const auto take = [&](SampleValue& into, auto&& request) {
    if (lost) {
      into.failure = *lost;
    } else if (const auto result = request()) {
      into.value = static_cast<double>(result.value());
      // Leaves before the cause is worded, so a value that was read keeps an empty one.
      return;
    } else {
      into.failure = result.failure();
      // Only PortGone stops the later requests; after another failure the next value is still
      // asked for.
      if (result.failure().kind == FailureKind::PortGone) lost = &*into.failure;
    }
    into.cause = cause(*into.failure);
  };
  take(values[0], [&] { return meter.readFlow(); });
  take(values[1], [&] { return meter.readVelocity(); });
  take(values[2], [&] { return meter.readVolume(); });
  return values;
}

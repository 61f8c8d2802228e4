/*
 * Turns a snapshot into a JSON document and back, and compares its raw values with those of a
 * meter. Reading runs in stages: size, JSON syntax, header, meter, then parameters, and the first
 * problem ends it with a Failure naming the field's path. The small readers such as string_at()
 * and integer_at() fetch and check one field each, and the read_ functions fill the Snapshot from
 * them. The order of kParameters ties everything together: it gives the positions in the raw
 * array, in the meter's values and in the comparisons.
 */
#include "device/snapshot.h"

#include <nlohmann/json.hpp>

#include <regex>

// The message quoting of link/quoted.h; its exact overloads are taken before
// the std::quoted that the JSON headers bring.
#include "link/quoted.h"
#include "link/slave_addresses.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The position in kParameters is also the position in Snapshot::raw, so storing and reading a
// value must both go through this lookup or follow the same order.
std::size_t index_of(Parameter parameter) {
  for (std::size_t i = 0; i < kParameters.size(); ++i)
    if (kParameters[i].id == parameter) return i;
  return 0;
}

// A refusal of the document: the field's path and what is wrong with it.
Failure refusal(const std::string& path, const std::string& what) {
  return Failure{path.empty() ? what : path + ": " + what};
}

// The pointer leads into the caller's document and copies nothing, so it is valid only while that
// document lives; read_snapshot() keeps it until every field has been read.
Result<const json*> member(const json& object, const std::string& path, const char* key) {
  const auto found = object.find(key);
  const std::string where = path.empty() ? key : path + "." + key;
  if (found == object.end()) return refusal(where, "missing");
  return &*found;
}

Result<std::string> string_at(const json& object, const std::string& path, const char* key) {
  const auto value = member(object, path, key);
  if (!value) return value.failure();
  if (!value.value()->is_string())
    return refusal(path.empty() ? key : path + "." + key, "not a text");
  return value.value()->get<std::string>();
}

// Both limits are allowed values, and high must not be negative, because it is compared as
// unsigned. For a raw value of -1 with limits 0 and 65535, tooLarge stays false and the signed
// comparison refuses it. A number written as 1.0 is refused as well, since the parser stores it as
// floating point.
Result<long long> integer_at(const json& object, const std::string& path, const char* key,
                             long long low, long long high) {
  const auto value = member(object, path, key);
  if (!value) return value.failure();
  const std::string where = path.empty() ? key : path + "." + key;
  const json& number = *value.value();
  if (!number.is_number_integer()) return refusal(where, "not a whole number");
  // A large unsigned number is refused before it could wrap when converted.
  const bool tooLarge =
      number.is_number_unsigned() && number.get<std::uint64_t>() > static_cast<std::uint64_t>(high);
  const bool outside = tooLarge || number.get<long long>() < low || number.get<long long>() > high;
  if (outside)
    return refusal(where, number.dump() + " is outside " + std::to_string(low) + " to " +
                              std::to_string(high));
  return number.get<long long>();
}

Result<const json*> object_at(const json& object, const std::string& path, const char* key) {
  const auto value = member(object, path, key);
  if (!value) return value.failure();
  if (!value.value()->is_object())
    return refusal(path.empty() ? key : path + "." + key, "not an object");
  return value;
}

// The whole text must match, so a time with an offset such as +03:00, or with anything after the
// Z, is refused. A fraction of one to nine digits may follow the seconds.
bool is_utc_time(const std::string& text) {
  static const std::regex pattern(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,9})?Z)");
  return std::regex_match(text, pattern);
}

// The format is checked first and the version next, so a foreign file or another version is
// refused for that reason and not for some field it lacks.
Status read_header(const json& document, Snapshot& snapshot) {
  const auto format = string_at(document, "", "format");
  if (!format) return format.failure();
  if (format.value() != kSnapshotFormat)
    return refusal("format", ::quoted(format.value()) + " is not " + std::string(kSnapshotFormat));
  const auto version = integer_at(document, "", "version", 0, 1'000'000);
  if (!version) return version.failure();
  if (version.value() != kSnapshotVersion)
    return refusal("version", std::to_string(version.value()) +
                                  " is not a version this tool reads (" +
                                  std::to_string(kSnapshotVersion) + ")");
  const auto tool = string_at(document, "", "tool");
  if (!tool) return tool.failure();
  const auto time = string_at(document, "", "time");
  if (!time) return time.failure();
  if (!is_utc_time(time.value()))
    return refusal("time",
                   ::quoted(time.value()) + " is not a UTC time such as 2026-12-16T09:30:00Z");
  snapshot.tool = tool.value();
  snapshot.time = time.value();
  return success();
}

Status read_meter(const json& document, Snapshot& snapshot) {
  const auto meter = object_at(document, "", "meter");
  if (!meter) return meter.failure();
  const json& m = *meter.value();
  const auto slave = integer_at(m, "meter", "slave", kFirstSlaveAddress, kLastSlaveAddress);
  if (!slave) return slave.failure();
  const auto software = string_at(m, "meter", "software");
  if (!software) return software.failure();
  const auto version = string_at(m, "meter", "version");
  if (!version) return version.failure();
  const auto versionNumber = integer_at(m, "meter", "versionNumber", 0, 65535);
  if (!versionNumber) return versionNumber.failure();
  const auto serial = integer_at(m, "meter", "serialNumber", 0, 65535);
  if (!serial) return serial.failure();
  snapshot.slave = static_cast<int>(slave.value());
  // The members are filled by position, so this order must follow that of Identification. The
  // limits of 65535 above make the casts to 16 bits lossless.
  snapshot.meter = {static_cast<std::uint16_t>(versionNumber.value()), software.value(),
                    version.value(), static_cast<std::uint16_t>(serial.value())};
  return success();
}

Status read_parameter(const json& parameters, const ParameterInfo& info, Snapshot& snapshot) {
  const std::string path = "parameters." + std::string(info.name);
  const std::string key(info.name);
  const auto entry = object_at(parameters, "parameters", key.c_str());
  if (!entry) return entry.failure();
  const auto raw = integer_at(*entry.value(), path, "raw", 0, 65535);
  if (!raw) return raw.failure();
  const auto value = static_cast<std::uint16_t>(raw.value());
  // This has to come before the text comparison: for a DN or field type, acceptance means that
  // parameter_text() has a text, which is dereferenced below.
  if (!raw_value_accepted(info.id, value))
    return refusal(path + ".raw", std::to_string(value) + " is a value the meter refuses");
  const auto text = string_at(*entry.value(), path, "text");
  if (!text) return text.failure();
  const auto shown = parameter_text(info.id, value);
  // With kq at raw 5700, whose text is 0.57, a file edited to say 0.58 is refused: changing only
  // one of the two fields does not pass.
  if (text.value() != *shown)
    return refusal(path + ".text", ::quoted(text.value()) + " disagrees with raw value " +
                                       std::to_string(value) + " (" + ::quoted(*shown) + ")");
  snapshot.raw[index_of(info.id)] = value;
  return success();
}

// The first loop refuses names not in the table, the second requires each name in it, so the
// object must hold exactly the known parameters. Extra members elsewhere in the document are
// passed over.
Status read_parameters(const json& document, Snapshot& snapshot) {
  const auto parameters = object_at(document, "", "parameters");
  if (!parameters) return parameters.failure();
  for (const auto& [name, value] : parameters.value()->items())
    if (!parameter_named(name)) return refusal("parameters", "unknown parameter " + ::quoted(name));
  for (const ParameterInfo& info : kParameters)
    if (auto read = read_parameter(*parameters.value(), info, snapshot); !read) return read;
  return success();
}

// nlohmann's messages start with "[json.exception.parse_error.101] ".
std::string plain_message(const json::exception& error) {
  std::string text = error.what();
  // The erased part runs through the first "] ", bracket and blank included; a message without
  // that prefix is kept whole.
  if (const auto end = text.find("] "); text.starts_with("[json.") && end != std::string::npos)
    text.erase(0, end + 2);
  return text;
}

}  // namespace

std::uint16_t Snapshot::rawOf(Parameter parameter) const { return raw[index_of(parameter)]; }

bool raw_value_accepted(Parameter parameter, std::uint16_t raw) {
  // Without a default label, compilers that check enum switches can warn when a new parameter has
  // no rule here. A value that matches no case is refused.
  switch (parameter) {
    case Parameter::Kq:
    case Parameter::Kf:
      // Only the upper limit is tested; a raw coefficient of 0 is accepted.
      return raw <= kCoefficientMax;
    case Parameter::Dn:
    case Parameter::FieldType:
      return parameter_text(parameter, raw).has_value();
  }
  return false;
}

std::vector<Parameter> parameters_outside_table(const Snapshot& snapshot) {
  std::vector<Parameter> outside;
  for (const ParameterInfo& info : kParameters)
    if (!raw_value_accepted(info.id, snapshot.rawOf(info.id))) outside.push_back(info.id);
  return outside;
}

// A time without a T is used whole, because find() then returns npos and substr() takes
// everything. Cutting at the T also keeps the colons of the clock time, which Windows does not
// allow, out of the name.
std::string snapshot_file_name(const Snapshot& snapshot) {
  // The date part of the UTC time, which read_snapshot() and take_snapshot()'s
  // callers give as 2026-12-16T09:30:00Z.
  const std::string date = snapshot.time.substr(0, snapshot.time.find('T'));
  return "meter-" + std::to_string(snapshot.meter.serialNumber) + "-" + date + ".json";
}

std::vector<ParameterComparison> compare_with_meter(const Snapshot& snapshot,
                                                    const ParameterValues& meter) {
  std::vector<ParameterComparison> comparison;
  for (std::size_t i = 0; i < kParameters.size(); ++i)
    comparison.push_back({kParameters[i].id, snapshot.rawOf(kParameters[i].id), meter[i]});
  return comparison;
}

// Works on raw values alone and is empty when nothing differs. If the snapshot holds 5700 for kq,
// the meter 5800, and the rest agree, the plan is one entry with 5700 to write. It does not test
// whether the meter accepts a value; parameters_outside_table() answers that.
std::vector<ParameterComparison> restore_plan(const Snapshot& snapshot,
                                              const ParameterValues& meter) {
  std::vector<ParameterComparison> plan;
  for (const ParameterComparison& entry : compare_with_meter(snapshot, meter))
    if (entry.differs()) plan.push_back(entry);
  return plan;
}

std::optional<std::string> serial_number_mismatch(const Snapshot& snapshot,
                                                  std::uint16_t meterSerial) {
  if (snapshot.meter.serialNumber == meterSerial) return std::nullopt;
  return "the snapshot is of the meter with serial number " +
         std::to_string(snapshot.meter.serialNumber) + ", this meter's is " +
         std::to_string(meterSerial);
}

// ordered_json keeps members in the order of insertion, where plain json would sort them by name,
// so the format and version stay at the top of the file.
std::string snapshot_document(const Snapshot& snapshot) {
  ordered_json parameters = ordered_json::object();
  for (const ParameterInfo& info : kParameters) {
    const std::uint16_t raw = snapshot.rawOf(info.id);
    const auto text = parameter_text(info.id, raw);
    // A default ordered_json is null. On reading, such an entry is already refused for its raw
    // value, before its text is looked at.
    parameters[std::string(info.name)] = {{"raw", raw},
                                          {"text", text ? ordered_json(*text) : ordered_json()}};
  }
  const ordered_json document = {
      {"format", kSnapshotFormat},
      {"version", kSnapshotVersion},
      {"tool", snapshot.tool},
      {"time", snapshot.time},
      {"meter",
       {{"slave", snapshot.slave},
        {"software", snapshot.meter.name},
        {"version", snapshot.meter.versionText},
        {"versionNumber", snapshot.meter.versionNumber},
        {"serialNumber", snapshot.meter.serialNumber}}},
      {"parameters", parameters},
  };
  // dump() throws on a string that is not valid UTF-8, so the tool, time and meter texts must be
  // UTF-8 by this point.
  return document.dump(2) + "\n";
}

Result<Snapshot> read_snapshot(std::string_view text) {
  if (text.size() > kSnapshotMaxBytes)
    return Failure{"larger than " + std::to_string(kSnapshotMaxBytes / 1024) +
                   " KiB, far more than a snapshot"};
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& error) {
    // Catching the base class covers syntax errors and also numbers too large to represent, so a
    // bad document becomes a Failure and no parser exception reaches the caller.
    return Failure{"not JSON: " + plain_message(error)};
  }
  // An array or a bare number is valid JSON too; without this test it would be refused with the
  // misleading message that the format is missing.
  if (!document.is_object()) return Failure{"not a JSON object"};
  Snapshot snapshot;
  if (auto header = read_header(document, snapshot); !header) return header.failure();
  if (auto meter = read_meter(document, snapshot); !meter) return meter.failure();
  if (auto parameters = read_parameters(document, snapshot); !parameters)
    return parameters.failure();
  return snapshot;
}

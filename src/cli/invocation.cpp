/*
 * Turns the argument list into one checked Invocation or a usage failure, without touching a
 * device. Control runs from parse_invocation to parse_words, which sends options through the rule
 * table and take_option, takes the first plain word as the command and collects the remaining
 * words. Setters check one value each and write into a shared Parse, whose "given" flags tell
 * typed values from defaults. Checks that depend on the command or on two options wait until the
 * last argument is read, because options may stand before or after the command. The lookup
 * functions at the end read the same name tables, so a parsed word and a printed name agree.
 */
#include "cli/invocation.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "cli/command_line_numbers.h"
#include "cli/one_line.h"
#include "device/bus_scan.h"
#include "device/meter_baud_rates.h"
#include "link/quoted.h"
#include "link/rs485_direction.h"
#include "link/serial_port.h"
#include "link/slave_addresses.h"

namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

// Upper bound for --timeout, 60 s; set_timeout puts the lower bound at 1000 microseconds, which is
// 1 ms.
constexpr microseconds kLongestTimeout = seconds(60);
// Upper bound for --interval: 86400 s is one day.
constexpr microseconds kLongestInterval = seconds(86400);

// One row serves both directions: command_named goes from word to enum and command_name from enum
// to word.
struct CommandWord {
  Command command;
  const char* name;
};
// A new Command needs a row here and a larger array size. Without the row its word is refused as
// unknown and command_name falls back to the program's name.
constexpr std::array<CommandWord, 12> kCommands = {{
    {Command::Ports, "ports"},
    {Command::Info, "info"},
    {Command::Read, "read"},
    {Command::Write, "write"},
    {Command::Snapshot, "snapshot"},
    {Command::Diff, "diff"},
    {Command::Restore, "restore"},
    {Command::Scan, "scan"},
    {Command::Poll, "poll"},
    {Command::RawRead, "raw-read"},
    {Command::RawWrite, "raw-write"},
    {Command::Report, "report"},
}};

struct QuantityWord {
  Quantity quantity;
  const char* name;
};
// The order matters: a read without names asks for these seven in this sequence. The names are
// also spelled out in the error text of check_positionals, so the two have to change together.
constexpr std::array<QuantityWord, 7> kQuantities = {{
    {Quantity::Flow, "flow"},
    {Quantity::Velocity, "velocity"},
    {Quantity::Volume, "volume"},
    {Quantity::Kq, "kq"},
    {Quantity::Kf, "kf"},
    {Quantity::Dn, "dn"},
    {Quantity::FieldType, "field-type"},
}};

// What the options set, with the facts the checks after the last argument need.
struct Parse {
  // The result under construction. It starts with the defaults of its own types, so an option that
  // was not typed leaves a usable value.
  Invocation invocation;
  // Plain words after the command, in the order typed. They are interpreted in check_positionals,
  // once options such as --as are known.
  std::vector<std::string> positionals;
  // Needed because the default rate is 19200: a typed --baud 19200 would otherwise look the same
  // as no option, and --tcp could not refuse it.
  bool baudGiven = false;
  bool framingGiven = false;
  bool slaveGiven = false;
  bool baudsGiven = false;
  // Lets check_poll tell a typed ',' from the default ',': the first collides with
  // --decimal-comma, the second is silently replaced by ';'.
  bool separatorGiven = false;
  bool rs485Given = false;
  std::vector<std::string> commandOptionsSeen;  // with the command they belong to
};

using Apply = std::function<Status(Parse&, const std::string& value)>;

// One option as the parser sees it: its spelling, whether it consumes a value, the command it is
// tied to, and the function that stores it.
struct OptionRule {
  std::string_view name;
  bool takesValue;
  Command only;  // Command::None: a common option
  // Gets the value as text, or an empty string for an option without one, and returns a failure
  // that already names the option.
  Apply apply;
};

// Puts the option in front of a checker's message, since the checkers get just the value and
// cannot say where it came from.
Status fail_with(const std::string& option, const Failure& failure) {
  return Failure{option + ": " + failure.text};
}

// The flag is set after the value has passed, as in the other setters that keep one. A repeated
// --baud overwrites the earlier rate, so the last one counts.
Status set_baud(Parse& parse, const std::string& value) {
  const auto checked = check_baud_rate(value);
  if (!checked) return fail_with("--baud", checked.failure());
  parse.invocation.line.baud = checked.value();
  parse.baudGiven = true;
  return success();
}

// Splits a three-character text such as 8N1 by position and leaves the judgement of each part to
// check_line_settings. A refusal there is replaced by the message built here, because the user
// typed one word and not separate fields.
Status set_framing(Parse& parse, const std::string& value) {
  const Failure refused{"--framing: " + quoted(value) +
                        " is not data bits, parity and stop bits such as 8N1 (5-8, N/E/O, 1/2)"};
  // Has to come before the indexing below, which reads characters 0, 1 and 2.
  if (value.size() != 3) return refused;
  // Lower case is accepted: 8e1 gives parity "E". The cast to unsigned char is required because
  // toupper is undefined for negative char values.
  const std::string parity(1,
                           static_cast<char>(std::toupper(static_cast<unsigned char>(value[1]))));
  // For 7E2 this passes stop bits "2", data bits "7" and parity "E". The other three texts are
  // fillers for fields that --framing does not set; just the data bits, parity and stop bits of
  // the result are read below.
  const auto checked = check_line_settings(
      {"19200", "-", std::string(1, value[2]), std::string(1, value[0]), parity, "0"});
  if (!checked) return refused;
  LineOptions& line = parse.invocation.line;
  line.dataBits = checked.value().dataBits;
  line.parity = checked.value().parity;
  line.stopBits = checked.value().stopBits;
  parse.framingGiven = true;
  return success();
}

// An empty path is refused here because check_line takes an empty port to mean that --port was not
// given.
Status set_port(Parse& parse, const std::string& value) {
  if (value.empty()) return Failure{"--port: empty path"};
  parse.invocation.line.port = value;
  return success();
}

// Fills the optional address, whose presence is what overTcp() and overNetwork() test. Conflicts
// with --port or --rtu-tcp are left to the later checks, so the order of the options does not
// matter.
Status set_tcp(Parse& parse, const std::string& value) {
  const auto address = parse_tcp_address(value);
  if (!address) return fail_with("--tcp", address.failure());
  parse.invocation.line.tcp = address.value();
  return success();
}

// Same address syntax as --tcp but a separate field, since the two select different framings on
// the connection and exclude each other in check_rtu_tcp.
Status set_rtu_tcp(Parse& parse, const std::string& value) {
  const auto address = parse_tcp_address(value);
  if (!address) return fail_with("--rtu-tcp", address.failure());
  parse.invocation.line.rtuTcp = address.value();
  return success();
}

// The flag records that the option was typed whatever mode it named, so check_rtu_tcp can refuse
// it on a network line even if the mode equals the default.
Status set_rs485(Parse& parse, const std::string& value) {
  const auto mode = rs485_mode_named(value);
  if (!mode) return Failure{"--rs485: " + quoted(value) + " is not " + rs485_mode_names()};
  parse.invocation.line.rs485.mode = *mode;
  parse.rs485Given = true;
  return success();
}

// Whether a delay makes sense depends on the --rs485 mode, which may come later on the command
// line, so check_rtu_tcp decides that.
Status set_rts_delay(Parse& parse, const std::string& value) {
  const auto delay = check_rts_delay(value);
  if (!delay) return fail_with("--rts-delay", delay.failure());
  parse.invocation.line.rs485.rtsDelay = delay.value();
  return success();
}

// The flag lets check_scan refuse --slave even when the typed address is 1, the default.
Status set_slave(Parse& parse, const std::string& value) {
  const auto slave = whole_number_in(value, kFirstSlaveAddress, kLastSlaveAddress);
  if (!slave) return fail_with("--slave", slave.failure());
  parse.invocation.line.slave = static_cast<int>(slave.value());
  parse.slaveGiven = true;
  return success();
}

// Keeps the typed text next to the parsed duration, so that messages can show 0.2 as the user
// wrote it. Both fields have to be set together.
Status set_timeout(Parse& parse, const std::string& value) {
  const auto timeout = decimal_seconds(value, microseconds(1000), kLongestTimeout);
  if (!timeout) return fail_with("--timeout", timeout.failure());
  parse.invocation.line.timeout = timeout.value();
  parse.invocation.line.timeoutText = value;
  return success();
}

// The code is a protection code: a refused one is not echoed either, since
// it may be the real code mistyped.
Status set_write_enable(Parse& parse, const std::string& value) {
  // The range is that of a 16-bit register, which makes the narrowing cast below lossless.
  const auto code = whole_number_in(value, 0, 65535);
  if (!code) return Failure{"--write-enable: the code is not a number from 0 to 65535"};
  parse.invocation.line.writeEnableCode = static_cast<std::uint16_t>(code.value());
  parse.invocation.line.writeEnableGiven = true;
  return success();
}

// Refusing an empty name keeps "outputFile is empty" equal to "no -o was given", which
// check_combinations relies on.
Status set_output(Parse& parse, const std::string& value) {
  if (value.empty()) return Failure{"-o: empty file name"};
  parse.invocation.outputFile = value;
  return success();
}

Status set_as_found(Parse& parse, const std::string& value) {
  if (value.empty()) return Failure{"--as-found: empty file name"};
  parse.invocation.report.asFoundFile = value;
  return success();
}

Status set_duration(Parse& parse, const std::string& value) {
  const auto seconds = whole_number_in(value, kReportRunSecondsMin, kReportRunSecondsMax);
  if (!seconds) return fail_with("--duration", seconds.failure());
  parse.invocation.report.seconds = static_cast<int>(seconds.value());
  return success();
}

Status set_language(Parse& parse, const std::string& value) {
  const auto language = report_language_named(value);
  if (!language) return Failure{"--lang: " + quoted(value) + " is not ru or en"};
  parse.invocation.report.language = *language;
  return success();
}

// --technician, --site and --notes: kept as typed; the report shows them as
// plain text.
Apply report_text_option(std::string ReportArguments::*field) {
  return [field](Parse& parse, const std::string& value) {
    parse.invocation.report.*field = value;
    return success();
  };
}

// Expands a list of addresses and ranges into single addresses and replaces any earlier --slaves.
// An unset list is filled with the full range by check_scan.
Status set_slaves(Parse& parse, const std::string& value) {
  const auto slaves = number_ranges(value, kFirstSlaveAddress, kLastSlaveAddress);
  if (!slaves) return fail_with("--slaves", slaves.failure());
  parse.invocation.scan.slaves = slaves.value();
  return success();
}

// Parses into a local list and stores it after the last item has passed, so a bad rate leaves the
// earlier setting untouched. The typed order is kept, and so are repeated rates.
Status set_bauds(Parse& parse, const std::string& value) {
  const auto items = comma_list(value);
  if (!items) return fail_with("--bauds", items.failure());
  std::vector<int> bauds;
  for (const std::string_view item : items.value()) {
    const auto checked = check_baud_rate(item);
    if (!checked) return fail_with("--bauds", checked.failure());
    bauds.push_back(checked.value());
  }
  parse.invocation.scan.bauds = bauds;
  parse.baudsGiven = true;
  return success();
}

// The bounds are passed as bare counts, so both constants have to be durations in milliseconds to
// match the value built from the number below.
Status set_probe_timeout(Parse& parse, const std::string& value) {
  const auto ms =
      whole_number_in(value, kShortestProbeTimeout.count(), kLongestProbeTimeout.count());
  if (!ms) return fail_with("--probe-timeout", ms.failure());
  parse.invocation.scan.probeTimeout = std::chrono::milliseconds(ms.value());
  return success();
}

// Unlike --timeout this accepts 0, which asks for no pause between polls.
Status set_interval(Parse& parse, const std::string& value) {
  const auto interval = decimal_seconds(value, microseconds(0), kLongestInterval);
  if (!interval) return fail_with("--interval", interval.failure());
  parse.invocation.poll.interval = interval.value();
  return success();
}

// At least one poll; leaving the option out is the way to ask for no limit. The upper bound of
// 1,000,000,000 also fits a 32-bit long, whose maximum is 2,147,483,647.
Status set_count(Parse& parse, const std::string& value) {
  const auto count = whole_number_in(value, 1, 1'000'000'000);
  if (!count) return fail_with("--count", count.failure());
  parse.invocation.poll.count = count.value();
  return success();
}

Status set_poll_output(Parse& parse, const std::string& value) {
  if (value.empty()) return Failure{"--output: empty file name"};
  parse.invocation.poll.outputFile = value;
  return success();
}

// Accepts the word tab as well as a real tab character, which is awkward to type in a shell. The
// collision with --decimal-comma is checked in check_poll, when both options are known.
Status set_separator(Parse& parse, const std::string& value) {
  if (value == "," || value == ";")
    parse.invocation.poll.separator = value[0];
  else if (value == "tab" || value == "\t")
    parse.invocation.poll.separator = '\t';
  else
    return Failure{"--separator: " + quoted(value) + " is not ',', ';' or tab"};
  parse.separatorGiven = true;
  return success();
}

// Stores just the format. Its width in registers limits the count in check_raw_read, which runs
// after the last argument, so --as may follow the address.
Status set_raw_format(Parse& parse, const std::string& value) {
  const auto format = raw_format_named(value);
  if (!format)
    return Failure{"--as: " + quoted(value) + " is not u16, s16, u32, s32, float or hex"};
  parse.invocation.raw.format = *format;
  return success();
}

// Setter for a switch inside PollArguments. The ignored text is empty, because take_option refuses
// a value such as --reconnect=1 before calling it.
Apply poll_flag(bool PollArguments::*field) {
  return [field](Parse& parse, const std::string&) {
    parse.invocation.poll.*field = true;
    return success();
  };
}

Apply raw_unlock() {
  return [](Parse& parse, const std::string&) {
    parse.invocation.raw.unlock = true;
    return success();
  };
}

// Setter for a switch directly in Invocation. A pointer to a bool of Invocation cannot reach into
// its nested structs, which is why poll, scan and raw have setters of their own.
Apply flag(bool Invocation::*field) {
  return [field](Parse& parse, const std::string&) {
    parse.invocation.*field = true;
    return success();
  };
}

Apply scan_first() {
  return [](Parse& parse, const std::string&) {
    parse.invocation.scan.first = true;
    return success();
  };
}

Apply poll_csv() {
  return [](Parse& parse, const std::string&) {
    parse.invocation.poll.csv = true;
    return success();
  };
}

// The table is built on the first call and not changed afterwards, so option_rule can hand out
// pointers into it. To add an option, add a row: the command named in it is enforced by
// check_combinations, while an option shared by several commands takes Command::None and needs its
// own check there.
const std::vector<OptionRule>& option_rules() {
  static const std::vector<OptionRule> rules = {
      {"--help", false, Command::None, flag(&Invocation::help)},
      {"-h", false, Command::None, flag(&Invocation::help)},
      {"--version", false, Command::None, flag(&Invocation::version)},
      {"--port", true, Command::None, set_port},
      {"--tcp", true, Command::None, set_tcp},
      {"--rtu-tcp", true, Command::None, set_rtu_tcp},
      {"--rs485", true, Command::None, set_rs485},
      {"--rts-delay", true, Command::None, set_rts_delay},
      {"--baud", true, Command::None, set_baud},
      {"--framing", true, Command::None, set_framing},
      {"--slave", true, Command::None, set_slave},
      {"--timeout", true, Command::None, set_timeout},
      {"--write-enable", true, Command::None, set_write_enable},
      {"--json", false, Command::None, flag(&Invocation::json)},
      {"--trace", false, Command::None, flag(&Invocation::trace)},
      // snapshot and report: checked with the other combinations.
      {"-o", true, Command::None, set_output},
      {"--dry-run", false, Command::Restore, flag(&Invocation::dryRun)},
      // snapshot, diff and restore: checked with the other combinations.
      {"--force", false, Command::None, flag(&Invocation::force)},
      {"--slaves", true, Command::Scan, set_slaves},
      {"--bauds", true, Command::Scan, set_bauds},
      {"--probe-timeout", true, Command::Scan, set_probe_timeout},
      {"--first", false, Command::Scan, scan_first()},
      {"--interval", true, Command::Poll, set_interval},
      {"--count", true, Command::Poll, set_count},
      {"--csv", false, Command::Poll, poll_csv()},
      {"--output", true, Command::Poll, set_poll_output},
      {"--separator", true, Command::Poll, set_separator},
      {"--decimal-comma", false, Command::Poll, poll_flag(&PollArguments::decimalComma)},
      {"--local-time", false, Command::Poll, poll_flag(&PollArguments::localTime)},
      {"--reconnect", false, Command::Poll, poll_flag(&PollArguments::reconnect)},
      {"--as", true, Command::RawRead, set_raw_format},
      {"--unlock", false, Command::RawWrite, raw_unlock()},
      {"--as-found", true, Command::Report, set_as_found},
      {"--duration", true, Command::Report, set_duration},
      {"--technician", true, Command::Report, report_text_option(&ReportArguments::technician)},
      {"--site", true, Command::Report, report_text_option(&ReportArguments::site)},
      {"--notes", true, Command::Report, report_text_option(&ReportArguments::notes)},
      {"--lang", true, Command::Report, set_language},
  };
  return rules;
}

// Matches the full name, so abbreviations such as --time are not recognised. Returns null for an
// unknown name.
const OptionRule* option_rule(std::string_view name) {
  for (const OptionRule& rule : option_rules())
    if (rule.name == name) return &rule;
  return nullptr;
}

std::optional<Command> command_named(std::string_view word) {
  for (const CommandWord& entry : kCommands)
    if (word == entry.name) return entry.command;
  return std::nullopt;
}

std::optional<Quantity> quantity_named(std::string_view word) {
  for (const QuantityWord& entry : kQuantities)
    if (word == entry.name) return entry.quantity;
  return std::nullopt;
}

// A negative number ("-1") is a value, not an option, so that `write kq -1`
// is refused for its value.
bool looks_like_option(const std::string& argument) {
  // A lone "-" counts as a plain word, as does an empty argument; the size test also protects the
  // read of the second character.
  if (argument.size() < 2 || argument[0] != '-') return false;
  const char second = argument[1];
  // A dot or a digit after the dash means a number: -1 and -.5 are words, -o and --csv are
  // options.
  return !(second == '.' || (second >= '0' && second <= '9'));
}

// Handles both --name=value and --name value. The index is taken by reference because the second
// form consumes one more argument, which the loop in parse_words must then skip.
Status take_option(Parse& parse, const std::vector<std::string>& arguments, std::size_t& i,
                   std::vector<std::pair<Command, std::string>>& commandOptions) {
  const std::string& argument = arguments[i];
  const auto equals = argument.find('=');
  // Without '=' the position is npos and substr returns the whole argument. With --tcp=host:502
  // the name is --tcp.
  const std::string name = argument.substr(0, equals);
  const OptionRule* rule = option_rule(name);
  if (!rule) return Failure{"unknown option " + quoted(name)};
  std::string value;
  if (equals != std::string::npos) {
    if (!rule->takesValue) return Failure{name + " takes no value"};
    // Only the first '=' separates, so a value may contain further ones. --notes= yields an empty
    // value, which is different from a missing one.
    value = argument.substr(equals + 1);
  } else if (rule->takesValue) {
    if (i + 1 >= arguments.size()) return Failure{name + " needs a value"};
    // The next argument is taken whatever it looks like: in --count -5 the -5 reaches set_count
    // and is refused for its value.
    value = arguments[++i];
  }
  // Recorded and not judged here, since the command may still follow: --count 5 poll is valid.
  if (rule->only != Command::None) commandOptions.emplace_back(rule->only, name);
  return rule->apply(parse, value);
}

// Expects parse_words to have read the whole line, so that raw.format is final. With no COUNT the
// default of one value stays.
Status check_raw_read(Parse& parse) {
  const std::vector<std::string>& words = parse.positionals;
  RawArguments& raw = parse.invocation.raw;
  if (words.empty()) return Failure{"raw-read needs a register address (raw-read ADDR [COUNT])"};
  if (words.size() > 2) return Failure{"unexpected argument " + quoted(words[2])};
  const auto address = raw_register_number(words[0]);
  if (!address) return Failure{"raw-read: address " + address.failure().text};
  raw.address = address.value();
  const int width = raw_format_width(raw.format);
  if (words.size() == 2) {
    // The count is in values, the limit in registers, hence the division: a format two registers
    // wide allows half as many values as one of width 1.
    const auto count = whole_number_in(words[1], 1, kMostRawRegisters / width);
    if (!count) return Failure{"raw-read: count " + count.failure().text};
    raw.count = static_cast<int>(count.value());
  }
  // Tests the last register touched. Address 65534 with one value of width 2 ends at 65534 + 2 - 1
  // = 65535 and passes; address 65535 would end at 65536 and is refused.
  if (raw.address + raw.count * width - 1 > 65535)
    return Failure{"raw-read: the registers run past address 65535"};
  return success();
}

// raw-write bypasses every check of the parameter rules, so it runs only
// when the operator names the meter's write-enable code on the command
// line: a deliberate step, not a default.
Status check_raw_write(Parse& parse) {
  const std::vector<std::string>& words = parse.positionals;
  RawArguments& raw = parse.invocation.raw;
  if (words.size() < 2)
    return Failure{"raw-write needs an address and a value (raw-write ADDR VALUE)"};
  if (words.size() > 2) return Failure{"unexpected argument " + quoted(words[2])};
  const auto address = raw_register_number(words[0]);
  if (!address) return Failure{"raw-write: address " + address.failure().text};
  const auto value = raw_register_number(words[1]);
  if (!value) return Failure{"raw-write: value " + value.failure().text};
  // Tests the flag and not the code, because writeEnableCode holds a default even when nothing was
  // typed. Giving the code is the consent; sending it first is requested separately with --unlock.
  if (!parse.invocation.line.writeEnableGiven)
    return Failure{
        "raw-write writes any register unchecked: give the meter's code with "
        "--write-enable CODE to go ahead"};
  raw.address = address.value();
  raw.value = value.value();
  return success();
}

// Settles the CSV separator as well as checking it, so it must run after the options are complete.
Status check_poll(Parse& parse) {
  Invocation& invocation = parse.invocation;
  PollArguments& poll = invocation.poll;
  if (invocation.command != Command::Poll) return success();
  if (parse.separatorGiven && !poll.csv) return Failure{"--separator applies only to --csv"};
  if (poll.decimalComma && invocation.json)
    return Failure{"--decimal-comma does not apply to --json (JSON numbers take a point)"};
  // With a decimal comma, 1,5 would split into two CSV fields. An untyped separator therefore
  // becomes ';', a typed ',' is refused, and a typed ';' or tab is kept.
  if (poll.decimalComma && poll.csv) {
    if (!parse.separatorGiven)
      poll.separator = ';';
    else if (poll.separator == ',')
      return Failure{"--separator ',' collides with --decimal-comma; use ';' or tab"};
  }
  return success();
}

// Gives the collected words their meaning for the command. parse_words has already ruled out
// Command::None.
Status check_positionals(Parse& parse) {
  Invocation& invocation = parse.invocation;
  const std::vector<std::string>& words = parse.positionals;
  // Requires an exact number of words; the failure for too many names the first surplus one.
  const auto expect = [&](std::size_t count, const char* what) -> Status {
    if (words.size() < count)
      return Failure{std::string(command_name(invocation.command)) + " needs " + what};
    if (words.size() > count) return Failure{"unexpected argument " + quoted(words[count])};
    return success();
  };
  switch (invocation.command) {
    case Command::Read:
      // Names are kept in the order typed, repeats included, so read flow flow asks twice.
      for (const std::string& word : words) {
        const auto quantity = quantity_named(word);
        if (!quantity)
          return Failure{"read: unknown name " + quoted(word) +
                         " (flow, velocity, volume, kq, kf, dn, field-type)"};
        invocation.quantities.push_back(*quantity);
      }
      if (invocation.quantities.empty())
        for (const QuantityWord& entry : kQuantities)
          invocation.quantities.push_back(entry.quantity);
      return success();
    case Command::Write: {
      if (auto counted = expect(2, "a name and a value (write NAME VALUE)"); !counted)
        return counted;
      const auto parameter = parameter_named(words[0]);
      if (!parameter)
        return Failure{"write: " + quoted(words[0]) + " is not kq, kf, dn or field-type"};
      // The range depends on the parameter, so the name has to be resolved before the value can be
      // checked.
      const auto value = parameter_value(*parameter, words[1]);
      if (!value) return Failure{"write " + words[0] + ": " + value.failure().text};
      invocation.write = {*parameter, value.value()};
      return success();
    }
    case Command::RawRead:
      return check_raw_read(parse);
    case Command::RawWrite:
      return check_raw_write(parse);
    case Command::Diff:
    case Command::Restore:
      if (auto counted = expect(1, "a snapshot file"); !counted) return counted;
      invocation.snapshotFile = words[0];
      return success();
    default:
      // Commands without arguments of their own. With a count of 0 the "needs" branch cannot be
      // reached, so its text stays empty.
      return expect(0, "");
  }
}

// RTU over TCP and the RS-485 direction: the device server drives its own
// serial line, so the options of a serial port do not apply to it.
Status check_rtu_tcp(Parse& parse) {
  const LineOptions& line = parse.invocation.line;
  if (line.rtuTcp && !line.port.empty()) return Failure{"--port and --rtu-tcp exclude each other"};
  if (line.rtuTcp && line.tcp) return Failure{"--tcp and --rtu-tcp exclude each other"};
  const std::string device = "; the device server sets its serial line";
  if (line.rtuTcp && parse.baudGiven) return Failure{"--baud does not apply to --rtu-tcp" + device};
  if (line.rtuTcp && parse.framingGiven)
    return Failure{"--framing does not apply to --rtu-tcp" + device};
  if (line.rtuTcp && parse.baudsGiven)
    return Failure{"--bauds does not apply to --rtu-tcp" + device};
  // Covers --tcp as well as --rtu-tcp, since the direction is switched at a local serial port. If
  // both RS-485 options were typed, the message names --rs485.
  if ((parse.rs485Given || line.rs485.rtsDelay) && line.overNetwork())
    return Failure{std::string(parse.rs485Given ? "--rs485" : "--rts-delay") +
                   " applies only to a serial port (--port)"};
  // The delay belongs to switching the RTS line, so it is refused when the chosen or default mode
  // does not toggle it.
  if (line.rs485.rtsDelay && !line.rs485.togglesRts())
    return Failure{"--rts-delay applies only to --rs485 rts-up or rts-down"};
  return success();
}

// Refuses conflicting ways to reach the meter first and a missing one last, so a contradictory
// line is reported as a contradiction.
Status check_line(Parse& parse) {
  Invocation& invocation = parse.invocation;
  const LineOptions& line = invocation.line;
  // ports is the one command that works without a line to open. The conflict checks still apply to
  // it.
  const bool needsLine = invocation.command != Command::Ports;
  if (!line.port.empty() && line.overTcp()) return Failure{"--port and --tcp exclude each other"};
  if (line.overTcp() && parse.baudGiven) return Failure{"--baud does not apply to --tcp"};
  if (line.overTcp() && parse.framingGiven) return Failure{"--framing does not apply to --tcp"};
  // Uses the flag and not scan.bauds, so the test stays about what was typed even though
  // check_scan may already have filled the list.
  if (line.overTcp() && parse.baudsGiven) return Failure{"--bauds does not apply to --tcp"};
  if (auto network = check_rtu_tcp(parse); !network) return network;
  if (needsLine && line.port.empty() && !line.overNetwork())
    return Failure{std::string(command_name(invocation.command)) +
                   " needs --port PATH, --tcp HOST[:PORT] or --rtu-tcp HOST[:PORT]"};
  return success();
}

// Refuses the single-value options and then completes the lists, so the scan gets explicit
// addresses to probe.
Status check_scan(Parse& parse) {
  if (parse.invocation.command != Command::Scan) return success();
  if (parse.slaveGiven) return Failure{"--slave does not apply to scan; use --slaves"};
  if (parse.baudGiven) return Failure{"--baud does not apply to scan; use --bauds"};
  ScanArguments& scan = parse.invocation.scan;
  if (scan.slaves.empty())
    for (int slave = kFirstSlaveAddress; slave <= kLastSlaveAddress; ++slave)
      scan.slaves.push_back(slave);
  // Over a network the list stays empty, because the far end sets the rate and there is nothing to
  // step through.
  if (scan.bauds.empty() && !parse.invocation.line.overNetwork())
    scan.bauds.assign(kMeterBaudRates.begin(), kMeterBaudRates.end());
  return success();
}

// The order decides which mistake is reported when there are several: misplaced options first, the
// command's words last. For read --count 5 the answer is that --count applies only to poll, before
// any complaint about a missing port.
Status check_combinations(Parse& parse,
                          const std::vector<std::pair<Command, std::string>>& commandOptions) {
  const Invocation& invocation = parse.invocation;
  for (const auto& [command, name] : commandOptions)
    if (command != invocation.command)
      return Failure{name + " applies only to " + command_name(command)};
  if (invocation.json && invocation.poll.csv) return Failure{"--csv and --json exclude each other"};
  if (invocation.force && invocation.command != Command::Snapshot &&
      invocation.command != Command::Diff && invocation.command != Command::Restore)
    return Failure{"--force applies only to snapshot, diff and restore"};
  if (!invocation.outputFile.empty() && invocation.command != Command::Snapshot &&
      invocation.command != Command::Report)
    return Failure{"-o applies only to snapshot and report"};
  // "-" is refused along with a missing name, so a report goes to a named file; for snapshot this
  // function lets "-" through.
  if (invocation.command == Command::Report &&
      (invocation.outputFile.empty() || invocation.outputFile == "-"))
    return Failure{"report needs -o FILE.pdf"};
  if (auto scan = check_scan(parse); !scan) return scan;
  if (auto poll = check_poll(parse); !poll) return poll;
  if (auto line = check_line(parse); !line) return line;
  return check_positionals(parse);
}

// Scans the raw arguments independently of the parser, so help is found even beyond the point
// where parsing stopped. Words after "--" are data and do not count.
bool asks_for_help(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") return false;
    if (argument == "--help" || argument == "-h") return true;
  }
  return false;
}

// Makes one pass from left to right and stops at the first failure; the cross-checks follow only
// if the pass succeeds.
Status parse_words(Parse& parse, const std::vector<std::string>& arguments) {
  std::vector<std::pair<Command, std::string>> commandOptions;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Only the first "--" is a marker; a second one is kept as a plain word. The command itself
    // may also come after it.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && looks_like_option(argument)) {
      if (auto taken = take_option(parse, arguments, i, commandOptions); !taken) return taken;
      continue;
    }
    // The first plain word must be the command; later ones are its arguments, even if they spell a
    // command name.
    if (parse.invocation.command == Command::None) {
      const auto command = command_named(argument);
      if (!command) return Failure{"unknown command " + quoted(argument)};
      parse.invocation.command = *command;
      continue;
    }
    parse.positionals.push_back(argument);
  }
  // Help and version need neither a command nor a line, so the checks are skipped. A bad option on
  // the same line still fails, as the loop has returned by then.
  if (parse.invocation.help || parse.invocation.version) return success();
  if (parse.invocation.command == Command::None) return Failure{"no command given"};
  return check_combinations(parse, commandOptions);
}

}  // namespace

// Parses first even when help is asked for, because the command found on the way selects which
// help to show.
Result<Invocation> parse_invocation(const std::vector<std::string>& arguments) {
  Parse parse;
  const Status parsed = parse_words(parse, arguments);
  // --help anywhere wins over a mistake elsewhere: the help says how to fix it.
  if (asks_for_help(arguments)) {
    // A fresh value drops the other options of a possibly half-read line. If parsing stopped
    // before the command word, the command stays None.
    Invocation help;
    help.help = true;
    help.command = parse.invocation.command;
    return help;
  }
  if (!parsed) {
    Failure failure = parsed.failure();
    // Done once here for the failures from the whole parser, so the individual checks may quote
    // arguments without escaping them.
    failure.text = one_line(failure.text);
    return failure;
  }
  return parse.invocation;
}

// Command::None has no row and gets the program's name. The returned pointers refer to string
// literals, so callers need not copy or free them.
const char* command_name(Command command) {
  for (const CommandWord& entry : kCommands)
    if (entry.command == command) return entry.name;
  return "flowtool-cli";
}

const char* quantity_name(Quantity quantity) {
  for (const QuantityWord& entry : kQuantities)
    if (entry.quantity == quantity) return entry.name;
  return "";
}

// Flow, velocity and volume fall into the default branch and have no parameter, so callers must
// test the result before using it.
std::optional<Parameter> quantity_parameter(Quantity quantity) {
  switch (quantity) {
    case Quantity::Kq:
      return Parameter::Kq;
    case Quantity::Kf:
      return Parameter::Kf;
    case Quantity::Dn:
      return Parameter::Dn;
    case Quantity::FieldType:
      return Parameter::FieldType;
    default:
      return std::nullopt;
  }
}

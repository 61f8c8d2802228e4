/*
 * Turns the argument list into an Options value or an error text, and holds the help text.
 * parse_options handles the plain flags itself and looks up the rest in option_table, whose
 * setters each check one value and store it in the shared Options. Checks that involve several
 * options wait for conflict_in, which runs once after the last argument, so an option may come
 * before the one it depends on. The first failure ends the parse and no Options are returned. The
 * byte timing of LineFraming sits here too.
 */
#include "options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string_view>

#include "line_speed.h"
#include "meter_registers.h"
#include "register_bank.h"

// With 8N1 a byte is 10 bits, so 8 bytes at 9600 baud take 1000 * 8 * 10 / 9600 = 8.33 ms. The
// leading 1000.0 makes the whole product floating point, so no fraction is lost. The test for baud
// keeps the unset rate 0 from becoming a division by zero.
double LineFraming::millisecondsFor(int bytes) const {
  if (baud <= 0) return 0.0;
  return 1000.0 * bytes * bitsPerByte() / baud;
}

namespace {

using Setter = std::function<bool(Options&, const std::string& value, std::string* error)>;

// One row of the table. `name` is compared with the part of an argument before any '@'.
// `takesValue` decides whether the next argument is consumed; when it is false, `apply` gets the
// scope with its '@', or an empty string.
struct OptionSpec {
  std::string_view name;
  bool takesValue;
  Setter apply;
};

// Shared range check of the integer options. `out` is written only on success, so a caller must
// not use it after a false return. The limits in the message come from the same arguments as the
// check and cannot drift from it.
bool set_number(long min, long max, const std::string& value, long* out, std::string* error) {
  const auto number = parse_number(value, min, max);
  if (!number) {
    *error = "'" + value + "' is not a number from " + std::to_string(min) + " to " +
             std::to_string(max);
    return false;
  }
  *out = *number;
  return true;
}

// "[SLAVE:]ADDR=VALUE": with SLAVE the pin is that slave's only.
bool set_pin(Options& options, const std::string& value, std::string* error) {
  const auto equals = value.find('=');
  // The colon is searched for only before the '=', so a ':' in the value part is not taken for the
  // end of a slave address. For "3:4112=17" `equals` is 6 and `colon` is 1, which gives slave 3
  // and an address that starts at index 2.
  const auto colon = value.substr(0, equals).find(':');
  const bool ownSlave = colon != std::string::npos;
  // Without a slave part the plain 0 becomes a filled optional, so `!slave` below means that a
  // slave was given but is not valid. The 0 itself is not used as an address.
  const auto slave = ownSlave ? parse_number(value.substr(0, colon), 1, 247) : 0;
  const std::size_t addressFrom = ownSlave ? colon + 1 : 0;
  // If '=' is absent the length is still huge and substr stops at the end of the text, so this
  // line is harmless and the next check rejects the value.
  const auto address = parse_number(value.substr(addressFrom, equals - addressFrom), 0, 65535);
  if (equals == std::string::npos || !address || !slave) {
    *error = "wants [SLAVE:]ADDR=VALUE, got '" + value + "'";
    return false;
  }
  if (!RegisterBank::isReadable(static_cast<int>(*address))) {
    *error = "register " + std::to_string(*address) + " is not a readable register";
    return false;
  }
  long raw = 0;
  if (!set_number(0, 65535, value.substr(equals + 1), &raw, error)) return false;
  // The map entry is made only after all checks have passed. That matters because operator[]
  // creates the slave's map, and conflict_in later takes each key in slavePins as a slave that
  // must be served. A second pin of the same register replaces the first.
  auto& pins = ownSlave ? options.slavePins[static_cast<int>(*slave)] : options.pinned;
  pins[static_cast<int>(*address)] = static_cast<std::uint16_t>(raw);
  return true;
}

// "N[,N...]": distinct addresses 1-247.
bool set_slaves(Options& options, const std::string& value, std::string* error) {
  std::vector<int> slaves;
  std::stringstream items(value);
  std::string item;
  while (std::getline(items, item, ',')) {
    const auto slave = parse_number(item, 1, 247);
    if (!slave || std::find(slaves.begin(), slaves.end(), *slave) != slaves.end()) {
      // Emptying the list sends a bad or repeated address to the same error as an empty value:
      // "3,17,3" ends here at its third item.
      slaves.clear();
      break;
    }
    slaves.push_back(static_cast<int>(*slave));
  }
  // getline yields no item after a final comma, so "3,17," would otherwise pass as "3,17". The
  // test for an empty list has to come first: an empty value gives no items, and back() must not
  // be called on an empty string.
  if (slaves.empty() || value.back() == ',') {
    *error = "wants distinct slave addresses from 1 to 247 (e.g. 3,17), got '" + value + "'";
    return false;
  }
  options.slaves = slaves;
  return true;
}

bool set_framing(Options& options, const std::string& value, std::string* error) {
  // The size test comes first because the others index the three characters. All of them are
  // checked before anything is stored, so the digit subtraction below gives 5 to 8 data bits and 1
  // or 2 stop bits. "8E1" becomes 8, 'E', 1, which makes 11 bits a byte.
  const bool valid = value.size() == 3 && value[0] >= '5' && value[0] <= '8' &&
                     std::string_view("NEO").find(value[1]) != std::string_view::npos &&
                     (value[2] == '1' || value[2] == '2');
  if (!valid) {
    *error =
        "wants data bits 5-8, parity N, E or O, stop bits 1 or 2 (e.g. 8N1), got '" + value + "'";
    return false;
  }
  options.line.dataBits = value[0] - '0';
  options.line.parity = value[1];
  options.line.stopBits = value[2] - '0';
  return true;
}

bool set_baud(Options& options, const std::string& value, std::string* error) {
  // The lower limit is 1 because a stored baud of 0 means that no line timing was asked for. A
  // number in range must also have a terminal speed, as the rate is compared with what a terminal
  // can be set to.
  const auto baud = parse_number(value, 1, 4000000);
  if (!baud || !terminal_speed(static_cast<int>(*baud))) {
    *error = "'" + value + "' is not a rate that a terminal can be set to (e.g. 9600, 19200)";
    return false;
  }
  options.line.baud = static_cast<int>(*baud);
  return true;
}

// Shared by --tcp and --rtu-tcp. The address is parsed only to check it; the text itself is what
// the endpoint keeps. inet_pton takes dotted IPv4 numbers and no host names, so "localhost:502" is
// refused.
std::optional<TcpEndpoint> tcp_endpoint(const std::string& value, std::string* error) {
  const auto colon = value.rfind(':');
  const std::string host = value.substr(0, colon);
  in_addr address{};
  const auto port =
      colon == std::string::npos ? std::nullopt : parse_number(value.substr(colon + 1), 0, 65535);
  if (!port || inet_pton(AF_INET, host.c_str(), &address) != 1) {
    *error = "wants an IPv4 address and a port (e.g. 127.0.0.1:0), got '" + value + "'";
    return std::nullopt;
  }
  return TcpEndpoint{host, static_cast<int>(*port)};
}

bool set_tcp(Options& options, const std::string& value, std::string* error) {
  // The result is assigned directly, so a repeated option replaces the earlier endpoint. After a
  // failure the field is empty, but parse_options then drops the whole Options anyway.
  options.tcp = tcp_endpoint(value, error);
  return options.tcp.has_value();
}

bool set_rtu_tcp(Options& options, const std::string& value, std::string* error) {
  options.rtuTcp = tcp_endpoint(value, error);
  return options.rtuTcp.has_value();
}

bool add_random_fault(Options& options, const std::string& value, std::string* error) {
  const auto rule = RandomFaultRule::parse(value, error);
  if (!rule) return false;
  // Rules add up in the order given, unlike the single-value options, where the last one stays.
  // conflict_in looks through this list for kinds that do not go with --tcp.
  options.randomFaults.push_back(*rule);
  return true;
}

bool set_flow(Options& options, const std::string& value, std::string* error) {
  char* end = nullptr;
  const double flow = std::strtod(value.c_str(), &end);
  // An empty value needs its own test, because strtod converts nothing and leaves `end` on the
  // terminating zero, which looks like a complete parse of 0. Text after the number, as in
  // "12.5x", leaves `end` on the 'x'. The range is written as a negated "inside" test so that
  // "nan", which strtod accepts and which fails every comparison, is refused too.
  if (value.empty() || *end != '\0' || !(flow >= 0.0 && flow <= 100000.0)) {
    *error = "wants a flow rate from 0 to 100000 m3/h, got '" + value + "'";
    return false;
  }
  options.flowSetPoint = flow;
  return true;
}

bool set_volume_rate(Options& options, const std::string& value, std::string* error) {
  char* end = nullptr;
  const double rate = std::strtod(value.c_str(), &end);
  // Same parse as in set_flow, but 0 is excluded: a stored volumePerSecond of 0 means that the
  // option was not given, and conflict_in relies on that as well.
  if (value.empty() || *end != '\0' || !(rate > 0.0 && rate <= 1000000.0)) {
    *error = "wants a volume rate above 0 and up to 1000000 units a second, got '" + value + "'";
    return false;
  }
  options.volumePerSecond = rate;
  return true;
}

// A fault option: its value (if any) is a number in [min, max]; its scope
// follows the option name or the value after '@'.
Setter fault_setter(FaultKind kind, long min, long max, bool takesValue) {
  // The lambda copies kind, limits and flag, since it lives on in the static table after this call
  // has returned.
  return [=](Options& options, const std::string& value, std::string* error) {
    FaultRule rule{kind, 0, {}};
    const auto at = value.find('@');
    // For "250@53" `at` is 3: the scope is parsed from "53" and the argument from "250". Without
    // '@' the rule keeps its default scope, and substr(0, npos) below takes the whole value as the
    // number. The scope is checked first, so its error is the one reported when both parts are
    // wrong.
    if (at != std::string::npos) {
      const auto scope = AddressScope::parse(value.substr(at + 1), error);
      if (!scope) return false;
      rule.scope = *scope;
    }
    // An option without a value arrives here as an empty string or as "@53", so there is no number
    // to read and the argument stays 0.
    if (takesValue) {
      long number = 0;
      if (!set_number(min, max, value.substr(0, at), &number, error)) return false;
      rule.argument = static_cast<int>(number);
    }
    options.faults.push_back(rule);
    return true;
  };
}

// `store` runs only after the range check. The narrowing casts in the table's lambdas therefore
// lose nothing as long as the limits given with them fit the target type; keep the two in step
// when changing either.
Setter number_setter(long min, long max, std::function<void(Options&, long)> store) {
  return [=](Options& options, const std::string& value, std::string* error) {
    long number = 0;
    if (!set_number(min, max, value, &number, error)) return false;
    store(options, number);
    return true;
  };
}

// A pointer to member picks the field, so one function serves the link and both log paths. An
// empty path is refused because an empty field is also what Options holds when the option was not
// given.
Setter text_setter(std::string Options::*field) {
  return [=](Options& options, const std::string& value, std::string* error) {
    if (value.empty()) {
      *error = "empty path";
      return false;
    }
    options.*field = value;
    return true;
  };
}

// The table is built at the first call and lives until the program ends, so parse_options may keep
// a pointer to a row. Flags without value or scope, such as --help, are not listed here but
// handled in parse_options. A new row may also need an entry in is_line_only or is_terminal_only,
// and a line in usage_text.
const std::vector<OptionSpec>& option_table() {
  static const std::vector<OptionSpec> table = {
      {"--link", true, text_setter(&Options::linkPath)},
      {"--request-log", true, text_setter(&Options::requestLogPath)},
      {"--answer-log", true, text_setter(&Options::answerLogPath)},
      {"--slave", true, set_slaves},
      {"--write-enable", true,
       number_setter(
           0, 65535,
           [](Options& o, long v) { o.writeEnableCode = static_cast<std::uint16_t>(v); })},
      {"--set", true, set_pin},
      {"--flow", true, set_flow},
      {"--volume-rate", true, set_volume_rate},
      {"--baud", true, set_baud},
      {"--framing", true, set_framing},
      {"--tcp", true, set_tcp},
      {"--rtu-tcp", true, set_rtu_tcp},
      {"--silent", false, fault_setter(FaultKind::kSilent, 0, 0, false)},
      {"--late", true, fault_setter(FaultKind::kLate, 0, 600000, true)},
      {"--exception", true, fault_setter(FaultKind::kException, 1, 255, true)},
      {"--bad-crc", false, fault_setter(FaultKind::kBadCrc, 0, 0, false)},
      {"--wrong-slave", true, fault_setter(FaultKind::kWrongSlave, 0, 255, true)},
      {"--garbage", false, fault_setter(FaultKind::kGarbage, 0, 0, false)},
      {"--hangup", true, fault_setter(FaultKind::kHangup, 0, 1000000, true)},
      {"--ignore-writes", false, fault_setter(FaultKind::kIgnoreWrites, 0, 0, false)},
      {"--noise-burst", true, fault_setter(FaultKind::kNoiseBurst, 1, 10000, true)},
      {"--split", true, fault_setter(FaultKind::kSplit, 1, 600000, true)},
      {"--random-fault", true, add_random_fault},
      {"--seed", true,
       number_setter(0, 4294967295L,
                     [](Options& o, long v) { o.seed = static_cast<std::uint32_t>(v); })},
  };
  return table;
}

// Options that only a serial line gives a meaning.
bool is_line_only(std::string_view name) {
  // --at-once counts as line-only too, but parse_options records it itself, since it does not come
  // through the table.
  return name == "--link" || name == "--baud" || name == "--framing" || name == "--bad-crc" ||
         name == "--noise-burst" || name == "--split";
}

// Options that only a pseudo-terminal gives a meaning (RTU over TCP keeps
// the frames, and with them the frame faults, but has no terminal).
bool is_terminal_only(std::string_view name) {
  // These names are in is_line_only as well, so --tcp refuses them through the wider group, while
  // --rtu-tcp looks at this narrower one.
  return name == "--link" || name == "--baud" || name == "--framing";
}

// Why the options given cannot go together (`lineOnly`: the first line-only
// option among them, `terminalOnly` the first terminal-only one); empty
// when they can.
std::string conflict_in(const Options& options, const std::string& lineOnly,
                        const std::string& terminalOnly) {
  if (options.rtuTcp && options.tcp) return "--rtu-tcp: --tcp serves another protocol";
  if (options.rtuTcp && !terminalOnly.empty())
    return "--rtu-tcp: " + terminalOnly + " has no meaning without a terminal";
  // --random-fault is not line-only by name, because some of its kinds work over TCP. The kinds of
  // the parsed rules have to be searched instead.
  const auto lineOnlyRandom = std::find_if(
      options.randomFaults.begin(), options.randomFaults.end(), [](const RandomFaultRule& rule) {
        return rule.kind == FaultKind::kBadCrc || rule.kind == FaultKind::kNoiseBurst ||
               rule.kind == FaultKind::kSplit;
      });
  if (options.tcp && (!lineOnly.empty() || lineOnlyRandom != options.randomFaults.end())) {
    // The comparison with end() must stay first in this chain, since the later branches
    // dereference the iterator. "split" can be the last case because the search matches just three
    // kinds; a kind added there needs a branch here.
    const std::string randomName = lineOnlyRandom == options.randomFaults.end()     ? ""
                                   : lineOnlyRandom->kind == FaultKind::kBadCrc     ? "bad-crc"
                                   : lineOnlyRandom->kind == FaultKind::kNoiseBurst ? "noise-burst"
                                                                                    : "split";
    // An option given by name goes before a random rule in the message. With only bad-crc as a
    // random rule the text reads "--tcp: --random-fault bad-crc has no meaning over TCP".
    return "--tcp: " + (lineOnly.empty() ? "--random-fault " + randomName : lineOnly) +
           " has no meaning over TCP";
  }
  if (options.distinctValues && (!options.pinned.empty() || !options.slavePins.empty())) {
    return "--set: --distinct-values gives every register its own values";
  }
  if (options.distinctValues && options.volumePerSecond > 0.0) {
    return "--volume-rate: --distinct-values gives the volume its own values";
  }
  if (options.atOnce && options.line.baud > 0) {
    return "--at-once: --baud delays every answer by its time on the line";
  }
  // This can be checked only now, because --slave may follow --set on the command line. With the
  // default list {1}, "--set 5:3=10" ends here with slave 5 reported as not served.
  for (const auto& [slave, pins] : options.slavePins) {
    if (std::find(options.slaves.begin(), options.slaves.end(), slave) == options.slaves.end()) {
      return "--set: slave " + std::to_string(slave) + " is not served (--slave)";
    }
  }
  return {};
}

}  // namespace

// Walks the arguments once, from left to right. Flags such as --help do not stop the walk, so a
// bad argument after them still makes the result an error.
ParsedOptions parse_options(const std::vector<std::string>& args) {
  Options options;
  std::string lineOnly;      // the first line-only option given
  std::string terminalOnly;  // the first terminal-only option given
  // Replaces the 0 that Options starts with, so that without --write-enable the code in force is
  // the one that the help text names.
  options.writeEnableCode = kDefaultWriteEnable;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    if (arg == "--exit-with-parent") {
      options.exitWithParent = true;
      continue;
    }
    if (arg == "--distinct-values") {
      options.distinctValues = true;
      continue;
    }
    if (arg == "--at-once") {
      options.atOnce = true;
      // Only the first line-only option is kept, as the conflict message names just one.
      if (lineOnly.empty()) lineOnly = arg;
      continue;
    }
    // A value-less fault option carries its scope on the name: --silent@53.
    const auto at = arg.find('@');
    // Without '@' `at` is npos and the whole argument is the name. "--silent@53" splits into
    // "--silent" and "@53"; the '@' stays with the scope because fault_setter searches for it.
    const std::string name = arg.substr(0, at);
    const std::string scope = at == std::string::npos ? "" : arg.substr(at);
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& candidate : option_table()) {
      if (candidate.name == name) spec = &candidate;
    }
    // An option that takes a value carries its scope after that value, so "--late@53" is refused
    // here as unknown, while "--late 250@53" is accepted.
    if (spec == nullptr || (spec->takesValue && !scope.empty())) {
      return {std::nullopt, "unknown option '" + arg + "'"};
    }
    std::string value = scope;
    if (spec->takesValue) {
      if (i + 1 >= args.size()) return {std::nullopt, "option '" + arg + "' needs a value"};
      // Moves the loop index past the value, so the value is not read as an option. Whatever comes
      // next is taken, even if it starts with dashes: "--link --tcp" makes "--tcp" the path.
      value = args[++i];
    }
    std::string error;
    if (!spec->apply(options, value, &error)) {
      return {std::nullopt, std::string(spec->name) + ": " + error};
    }
    // Noted only after the setter has succeeded. The two names are kept apart because --tcp and
    // --rtu-tcp refuse different groups.
    if (lineOnly.empty() && is_line_only(spec->name)) lineOnly = spec->name;
    if (terminalOnly.empty() && is_terminal_only(spec->name)) terminalOnly = spec->name;
  }
  if (const std::string conflict = conflict_in(options, lineOnly, terminalOnly);
      !conflict.empty()) {
    return {std::nullopt, conflict};
  }
  return {options, {}};
}

// The program name and the default write-enable code are inserted from variables; all other limits
// and defaults are plain text. A change to a range in option_table, to a check in a setter or to a
// default in Options, such as the flow of 12.5, has to be repeated here by hand.
std::string usage_text(const std::string& program) {
  return "Usage: " + program +
         " [OPTION]...\n"
         "Simulated flow meter: a Modbus RTU slave on a pseudo-terminal, or with --tcp a\n"
         "Modbus TCP server (with --rtu-tcp RTU frames over TCP). Prints the path of the\n"
         "tool's end of the terminal (with --tcp or --rtu-tcp the address ADDR:PORT it\n"
         "listens on) as one line on standard output, then answers functions 3 and 6\n"
         "until SIGTERM, SIGINT or SIGHUP. Never reads standard input.\n"
         "\n"
         "  --link PATH           make PATH a symbolic link to the tool's end (replaces a\n"
         "                        stale symbolic link; removed at exit)\n"
         "  --slave LIST          answer requests for these slave addresses (1-247, e.g.\n"
         "                        3,17; default 1). Each is a meter of its own\n"
         "                        (parameters, write enable, serial number): the first\n"
         "                        listed has serial number 1234, each further one 1234\n"
         "                        plus its address\n"
         "  --write-enable CODE   code that a write to register 63 must carry to allow the\n"
         "                        next parameter write (default " +
         std::to_string(kDefaultWriteEnable) +
         ")\n"
         "  --set [SLAVE:]ADDR=VALUE\n"
         "                        raw 16-bit VALUE of readable register ADDR (repeatable),\n"
         "                        for every slave or, with SLAVE:, for that slave only\n"
         "                        (which wins); a measurement register then stops\n"
         "                        changing, a parameter register (3, 26, 28, 31) starts\n"
         "                        from VALUE and can be written\n"
         "  --flow M3H            flow set point in m3/h (default 12.5)\n"
         "  --volume-rate R       a live totalizer: the volume counts up R units a second\n"
         "                        (above 0, up to 1000000; e.g. 25 rolls its integer part\n"
         "                        over every 40 ms) instead of following the flow; a\n"
         "                        --set of a volume register still wins. Refused with\n"
         "                        --distinct-values\n"
         "  --distinct-values     for a soak run: every readable register holds a value\n"
         "                        that no other register holds, and all move on after\n"
         "                        every read acted on (the volume's integer part every\n"
         "                        4 reads; writes are acted on but not read back); the\n"
         "                        ranges are below. Refused with --set\n"
         "  --request-log FILE    append one line per request received to FILE, e.g.\n"
         "                          slave=1 function=3 address=4112 count=2\n"
         "                          slave=1 function=6 address=63 value=42330\n"
         "                          slave=1 function=16\n"
         "  --answer-log FILE     append one line per request for this meter (broadcasts\n"
         "                        and other slaves' requests have none) to FILE: the\n"
         "                        request as above, \" -> \" and what the meter did:\n"
         "                        values=V,... (a read), echo (a write),\n"
         "                        echo kept=V (an ignored write), exception=N, silent,\n"
         "                        hangup, garbage or noise-burst=MS, with late=MS,\n"
         "                        wrong-slave=N, bad-crc and split=MS ahead where they\n"
         "                        apply, e.g.\n"
         "                          slave=1 function=3 address=53 count=1 -> values=1234\n"
         "  --baud B              the line's rate, one that a terminal can be set to (e.g.\n"
         "                        9600, 19200): answer only while the tool's end of the\n"
         "                        terminal is set to B baud (at another rate a request is\n"
         "                        noise: no answer, no request-log line; data bits and\n"
         "                        parity are not seen), and delay each answer by the time\n"
         "                        that the request and the answer take on the line.\n"
         "                        Without --baud any rate is answered, after the time\n"
         "                        that the request and 3.5 bytes of silence take at the\n"
         "                        rate and framing that the tool set (a real meter hears\n"
         "                        a request only then)\n"
         "  --framing DPS         data bits (5-8), parity (N, E, O), stop bits (1, 2) for\n"
         "                        --baud; default 8N1 (10 bits a byte)\n"
         "  --at-once             answer as soon as the request has been read, without\n"
         "                        waiting for any line time (as a meter with its own USB\n"
         "                        port, or a bridge to a serial device server, hands the\n"
         "                        answer over at once). Refused with --baud\n"
         "  --tcp ADDR:PORT       serve Modbus TCP instead, on IPv4 address ADDR (0.0.0.0:\n"
         "                        every one) and PORT (0: one that the system picks); one\n"
         "                        client at a time, the next is accepted when one goes;\n"
         "                        the unit id is the slave address. Refused together with\n"
         "                        --link, --baud, --framing, --at-once and --bad-crc\n"
         "  --rtu-tcp ADDR:PORT   serve Modbus RTU frames (CRC included, no Modbus TCP\n"
         "                        header) over TCP instead, as a serial device server in\n"
         "                        raw mode passes them on; ADDR and PORT and the clients\n"
         "                        as for --tcp. The frame faults apply; refused together\n"
         "                        with --tcp, --link, --baud and --framing\n"
         "  --exit-with-parent    end (as on SIGTERM) when the starting process dies\n"
         "\n"
         "Faults. SCOPE is @[SLAVE:]ADDR[,ADDR|FIRST-LAST...], written right after the\n"
         "option name or after its value; the fault then hits only requests that touch\n"
         "one of these registers (with SLAVE: only that slave's), without SCOPE every\n"
         "request. Faults that hit one request combine; of several options of one kind\n"
         "the first that matches applies.\n"
         "  --silent[SCOPE]          never answer (the request is not acted on)\n"
         "  --late MS[SCOPE]         answer MS milliseconds late (0-600000)\n"
         "  --exception CODE[SCOPE]  answer exception CODE (1-255); not acted on\n"
         "  --bad-crc[SCOPE]         answer with both CRC bytes inverted\n"
         "  --wrong-slave N[SCOPE]   answer as slave N (0-255), with a valid CRC\n"
         "  --garbage[SCOPE]         instead of the answer send five 0x55 noise bytes (a\n"
         "                           libmodbus master reads them as one frame from slave\n"
         "                           85; over TCP nine, one frame with a wrong transaction\n"
         "                           id)\n"
         "  --hangup N[SCOPE]        answer N matching requests, then, at the next one,\n"
         "                           close the terminal (over TCP the connection) without\n"
         "                           answering and exit 0\n"
         "  --ignore-writes[SCOPE]   acknowledge a parameter write as usual (the write\n"
         "                           enable is used up) but keep the register's value\n"
         "  --noise-burst MS[SCOPE]  instead of the answer send 0x55 noise for MS\n"
         "                           milliseconds (1-10000), a few bytes every 4 ms:\n"
         "                           longer than any frame\n"
         "  --split MS[SCOPE]        send the first half of the answer, pause MS\n"
         "                           milliseconds (1-600000), then the rest\n"
         "  --random-fault KIND:PERMILLE[:ARG]\n"
         "                           hit a request for the meter with probability\n"
         "                           PERMILLE/1000 (0-1000), drawn anew for every request\n"
         "                           and rule (repeatable): silent:P, late:P:MS,\n"
         "                           exception:P:CODE, bad-crc:P, garbage:P,\n"
         "                           noise-burst:P:MS, split:P:MS. Added to the faults\n"
         "                           above, whose delay, code or length wins over a drawn\n"
         "                           one\n"
         "  --seed N                 seed of the draws (0-4294967295): the same seed and\n"
         "                           requests give the same faults; without it a seed from\n"
         "                           the clock, printed on standard error\n"
         "  --help                   show this text and exit\n"
         "  --version                show the version and exit\n"
         "\n"
         "Registers: 3 DN index (0-30), 26 field type (0-2), 28 Kq*10000 and 31 Kf*10000\n"
         "(0-59999), 51 software version, 53 serial number, 63 write enable (write only),\n"
         "4112-4113 flow m3/h and 4114-4115 velocity m/s (float, high word first),\n"
         "4120-4121 volume integer part (int32), 4122-4123 volume fraction (float).\n"
         "Exceptions: 1 function other than 3 and 6; 2 read of an address outside the map\n"
         "or of register 63, write to any register but 3, 26, 28, 31, 63; 3 read count\n"
         "outside 1-125, parameter value out of range, wrong write-enable code; 4 parameter\n"
         "write not immediately preceded by the write-enable write.\n"
         "With --distinct-values each register has a range of raw values of its own:\n"
         "  3 DN index 3-30                 26 field type 0-2\n"
         "  28 Kq 1000-8999                 31 Kf 9000-15999\n"
         "  51 version 20000-24999          53 serial number 25000-29999\n"
         "  4112, 4113 flow 17280-17407, 30000-34999 (256 to 512 m3/h)\n"
         "  4114, 4115 velocity 16384-16511, 35000-39999 (2 to 4 m/s)\n"
         "  4120, 4121 volume 31-40, 40000-59999 (integer part from 2071616, one more\n"
         "             every 4 reads, from the start again after 800000 reads)\n"
         "  4122, 4123 fraction 16128-16255, 60000-65535 (0.5 to 1)\n"
         "Requests for slave addresses not served are recorded but not checked or\n"
         "answered; broadcasts (slave 0) are recorded and ignored.\n"
         "Exit status: 0 after a signal or --hangup, 1 when the terminal, link or socket\n"
         "fails, 2 for bad arguments.\n";
}

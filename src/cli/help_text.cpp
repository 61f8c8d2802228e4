/*
 * Builds the help of the whole program, the help of one command and the version text. The pieces
 * are strings set up once at program start; program_help and command_help only join them. Several
 * limits, defaults and mode names are spliced in from shared constants and follow a change there,
 * while others, such as port 502 or the 19200 baud default, are typed into the text and need
 * editing by hand. The strings are initialised in the order they stand, so kSlaveAddresses has to
 * stay above kLineOptions and kCommandHelp, and the help functions must not be called from another
 * file's static initialisation.
 */
#include "cli/help_text.h"

#include "cli/invocation.h"
#include "device/bus_scan.h"
#include "device/meter_baud_rates.h"
#include "device/report_gathering.h"
#include "link/rs485_direction.h"
#include "link/seconds_text.h"
#include "link/slave_addresses.h"
#include "version.h"

namespace {

// The slave addresses as a range, first-last.
const std::string kSlaveAddresses =
    std::to_string(kFirstSlaveAddress) + "-" + std::to_string(kLastSlaveAddress);

// The meter's baud rates, comma-separated.
std::string meter_baud_rates() {
  // The comma goes in front of each rate except the first, which is recognised by the text still
  // being empty: 9600 and 19200 would give "9600,19200". There are no blanks, so the result has
  // the same form as a typed rate list.
  std::string rates;
  for (const int rate : kMeterBaudRates) rates += (rates.empty() ? "" : ",") + std::to_string(rate);
  return rates;
}

// Called once, while kCommandHelp is being initialised; it reads kSlaveAddresses, which is already
// built because it is defined earlier in this file. The fixed prose comes first, then the option
// lines with the numbers spliced in.
std::string scan_text() {
  std::string text =
      "Looks for meters: one identification read for each address and rate (reads\n"
      "only), address by address: at each address every rate in the order given,\n"
      "then the next address, on the one open port. Prints 'slave baud name version\n"
      "serial' for each meter as it is found; a failure later (or Ctrl-C) keeps them.\n"
      "An answer that comes after its probe timed out is put with its own address:\n"
      "the meter is printed all the same (its serial number as '-'), and standard\n"
      "error says how late it answered and to raise --probe-timeout. An address that\n"
      "answered wrongly (an exception, a failed CRC) is named on standard error.\n"
      "With --json, \"complete\" says whether every probe was made (or --first found\n"
      "its meter) and each meter's \"lateAfterMs\" how late it answered (null: in\n"
      "time). Exits 0 when a meter was found, 1 when none, 130 when interrupted.\n";
  text +=
      "  --slaves LIST          addresses such as 1-30 or 3,17 (default " + kSlaveAddresses + ")\n";
  // The rate list grows with the table of rates, so it starts a line of its own, indented by the
  // 25 characters that the option column takes.
  text += "  --bauds LIST           rates such as 9600,19200 (default\n";
  text += "                         " + meter_baud_rates() + "; serial only)\n";
  text += "  --probe-timeout MS     wait for an answer this long after its line time,\n";
  // count() drops the unit, so all three constants have to be durations in milliseconds to agree
  // with the MS of the option line.
  text += "                         " + std::to_string(kShortestProbeTimeout.count()) + " to " +
          std::to_string(kLongestProbeTimeout.count()) + " (default " +
          std::to_string(kDefaultProbeTimeout.count()) + ")\n";
  text += "  --first                stop at the first meter found\n";
  return text;
}

// One returned expression: neighbouring literals are merged by the compiler, and + is needed only
// around the spliced-in numbers. Each line carries its own "\n"; without it the next line of the
// help would run on. The three run-length constants are printed as they are, so they have to be
// whole seconds to match the option's SECONDS.
std::string report_text_help() {
  return "A commissioning report as a PDF of one or two A4 pages: the meter's\n"
         "identification, the connection, the four parameters as found and as left with\n"
         "the changes marked, a measurement run (samples, failed samples, minimum, mean\n"
         "and maximum of flow and velocity, the volume at its start and end), who made\n"
         "it and when, and every failure met on the way. As left and the run are read\n"
         "now; as found is a snapshot file taken earlier, or else this run's first read.\n"
         "A value that could not be read is marked 'not read'; the report is written all\n"
         "the same and the command exits 1. Needs no display.\n"
         "  -o FILE.pdf            the report; an existing FILE is kept and nothing is\n"
         "                         read (exit 2)\n"
         "  --as-found FILE        the parameters as found, from a snapshot file\n"
         "  --duration SECONDS     the measurement run, " +
         std::to_string(kReportRunSecondsMin) + " to " + std::to_string(kReportRunSecondsMax) +
         " (default " + std::to_string(kReportRunSecondsDefault) +
         "), one sample a second\n"
         "  --technician TEXT      who made the report\n"
         "  --site TEXT            the site or the meter's tag\n"
         "  --notes TEXT           notes; shown as typed, as plain text\n"
         "  --lang ru|en           the report's language (default en)\n";
}

// Shared by program_help and by command_help for the commands other than ports, so a change here
// shows in all those texts. Option names start after two blanks and descriptions after 25
// characters; "--rts-delay MICROSECONDS" alone takes 24 after its two blanks, so its description
// begins on the next line. The mode names come from rs485_mode_name, which keeps them in step with
// that function. The first one is wrapped in std::string so that the rest of the + chain works on
// strings: two character pointers cannot be added.
const std::string kLineOptions =
    "Line options (before or after the command):\n"
    "  --port PATH            the serial port (Modbus RTU)\n"
    "  --tcp HOST[:PORT]      Modbus TCP through a gateway (port 502 by default);\n"
    "                         the slave address is the unit id\n"
    "  --rtu-tcp HOST[:PORT]  Modbus RTU frames over TCP, as a serial device server in\n"
    "                         raw mode passes them on (port 502 by default); every\n"
    "                         rule of a serial line applies\n"
    "  --baud N               baud rate (default 19200; serial only)\n"
    "  --framing DPS          data bits 5-8, parity N/E/O, stop bits 1/2 (default 8N1;\n"
    "                         serial only)\n"
    "  --rs485 MODE           how an RS-485 transceiver is switched to sending: " +
    std::string(rs485_mode_name(Rs485Mode::Off)) +
    " (the\n"
    "                         adapter does it; default), " +
    rs485_mode_name(Rs485Mode::Kernel) +
    " (the driver's RS-485\n"
    "                         mode), " +
    rs485_mode_name(Rs485Mode::RtsUp) + " or " + rs485_mode_name(Rs485Mode::RtsDown) +
    " (RTS raised or lowered while\n"
    "                         sending); serial only\n"
    "  --rts-delay MICROSECONDS\n"
    "                         with rts-up or rts-down: the wait between switching RTS\n"
    "                         and the first byte, and after the last (0 to " +
    std::to_string(kLongestRtsDelay) +
    ";\n"
    "                         default one character time)\n"
    "  --slave N              the meter's address, " +
    kSlaveAddresses +
    " (default 1)\n"
    "  --timeout SECONDS      response timeout, a decimal such as 0.2 (default " +
    seconds_text(kDefaultCliTimeout) +
    ");\n"
    "                         after a timeout the line must stay silent this long\n"
    "                         before the next request and before the program ends\n"
    "  --write-enable CODE    the meter's write-enable code (default: the built-in code)\n"
    "  --json                 machine output on standard output (poll: one object a line)\n"
    "  --trace                the frame trace on standard error\n";

// The numbers repeat the ExitStatus values of commands.h by hand, so a status added or changed
// there has to be changed here as well. This is a plain literal, ready before any of the strings
// built at start-up.
constexpr const char* kExitStatus =
    "Exit status:\n"
    "  0  success\n"
    "  1  the line or the meter failed (timeout, exception, garbled answer, port\n"
    "     cannot be opened)\n"
    "  2  bad usage or refused input\n"
    "  3  a difference (diff) or a read-back that does not match (write, restore)\n"
    "  130  interrupted (Ctrl-C, SIGTERM): a one-shot command or a scan cut short\n";

// One command's help. `usage` is what follows the program name, without a newline at its end,
// because both help functions add one. `text` has to end with a newline: command_help adds just
// one more after it to make the blank line before the options. Both are std::string because some
// entries are put together at start-up.
struct CommandHelp {
  Command command;
  std::string usage;
  std::string text;
};

// program_help lists the commands in this order. Lookup goes by the `command` field and not by
// position, so entries can be moved without touching the enum. A command without an entry would be
// absent from the list, and its own help would fall back to the program's. Command::None has none
// on purpose of that fallback. The second line of the report usage is indented by nine blanks to
// line up in program_help, where two blanks and "report " stand before the first bracket.
const CommandHelp kCommandHelp[] = {
    {Command::Ports, "ports",
     "The machine's serial ports with what the system knows of each: USB vendor,\n"
     "product and serial number, and the /dev/serial/by-id/ names. Needs no line.\n"},
    {Command::Info, "info", "The meter's software name, version text and serial number.\n"},
    {Command::Read, "read [NAME...]",
     "Reads flow, velocity, volume, kq, kf, dn, field-type (all without a name), one\n"
     "line each: NAME VALUE [UNIT], with the texts the window shows (the volume with\n"
     "six decimals, the resolution of its fraction register). Each value is read on\n"
     "its own: one that fails prints 'NAME failed: CAUSE' in its place (JSON: its\n"
     "value null and an \"error\" object), its cause also goes to standard error, and\n"
     "the others are still read; the exit status is then 1. A DN or field type\n"
     "outside its table prints the raw number marked '(raw value, outside the table)'\n"
     "(JSON: the raw value with a null text) and exits 1.\n"},
    {Command::Write, "write NAME VALUE",
     "Writes kq, kf (a decimal from 0 to 5.9999), dn (a DN of the table, 3 to 1200) or\n"
     "field-type (Type1, Type2, Type3): the write enable, the value, then a read-back.\n"
     "A coefficient finer than 0.0001 is refused with the two nearest values it can\n"
     "hold.\n"
     "Prints the value before and after. A refused value sends nothing and exits 2;\n"
     "a read-back that differs from what was written exits 3.\n"},
    {Command::Snapshot, "snapshot [-o FILE] [--force]",
     "One JSON document with the meter's identification, its four parameters (raw\n"
     "register value and shown text), the time (UTC) and the tool's version; on\n"
     "standard output, or into FILE.\n"
     "  -o FILE                write the snapshot into FILE ('-': standard output); an\n"
     "                         existing FILE is kept and nothing is read (exit 2)\n"
     "  --force                replace an existing FILE\n"},
    {Command::Diff, "diff FILE [--force]",
     "Compares the live meter with a snapshot: each parameter that differs, as\n"
     "NAME snapshot -> meter. Exits 0 when none differ, 3 when some do, 2 when FILE is\n"
     "not a valid snapshot or is of a meter with another serial number.\n"
     "  --force                compare with a snapshot of another meter all the same\n"},
    {Command::Restore, "restore FILE [--dry-run] [--force]",
     "Writes the parameters of a snapshot that differ from the meter's, each\n"
     "confirmed by read-back. Refuses (exit 2, nothing written) when the meter's\n"
     "serial number is not the snapshot's. Ctrl-C stops it between two writes\n"
     "(exit 130); cut short by it or by a failed write, it names the parameters\n"
     "it did not write (with --json, in \"notWritten\").\n"
     "  --dry-run              print the plan, write nothing\n"
     "  --force                write even to a meter with another serial number\n"},
    {Command::Scan,
     "scan [--slaves " + kSlaveAddresses + "] [--bauds LIST] [--probe-timeout MS] [--first]",
     scan_text()},
    {Command::Poll, "poll [--interval SECONDS] [--count N] [--csv] [--output FILE] [--reconnect]",
     "Reads flow, velocity and volume with a time stamp, one line per sample, until\n"
     "Ctrl-C or the count; then a summary on standard error. A sample's time is when\n"
     "its first request went out (after any wait for a quiet line). A value that\n"
     "failed is marked with its cause and the others are kept; polling goes on. A\n"
     "port that is gone stops it, unless --reconnect. The summary counts samples,\n"
     "failed samples by their first cause, outages, and the round trips of the\n"
     "requests that were answered (garbled answers are counted as CRC). The volume\n"
     "has six decimals. Exits 1 when any sample failed.\n"
     "  --interval SECONDS     from the start of one sample to the next (default 1;\n"
     "                         0: back to back)\n"
     "  --count N              stop after N samples\n"
     "  --csv                  CSV rows with a header, an error column per value\n"
     "  --output FILE          append the rows to FILE (created when missing; the\n"
     "                         CSV header only when it is new or empty). A FILE\n"
     "                         that holds rows of another form (another CSV header\n"
     "                         or separator, JSON, text) is left alone: exit 2,\n"
     "                         showing both. A torn last line is ended first. Each\n"
     "                         row is synced to the disk before the next sample, so\n"
     "                         a power cut loses at most the row being written\n"
     "  --separator CHAR       CSV separator: ',' (default), ';' or tab\n"
     "  --decimal-comma        numbers with a decimal comma (CSV: ';' by default)\n"
     "  --local-time           local time with its UTC offset\n"
     "                         (2026-12-16T18:20:07.576+03:00) instead of UTC (Z)\n"
     "  --reconnect            when the port vanishes or the gateway drops the\n"
     "                         connection, open it again before each later sample\n"
     "                         (each sample meanwhile is a failed row) and go on\n"},
    {Command::RawRead, "raw-read ADDR [COUNT] [--as u16|s16|u32|s32|float|hex]",
     "Reads COUNT values (default 1) from holding register ADDR (decimal, or hex\n"
     "as 0x1010) with one request (function 3), for registers this tool does not\n"
     "know. Prints 'ADDRESS VALUE' per value. u32, s32 and float take two\n"
     "registers each, the first word high.\n"
     "  --as FORMAT            u16 (default), s16, u32, s32, float or hex\n"},
    {Command::RawWrite, "raw-write ADDR VALUE --write-enable CODE [--unlock]",
     "Writes VALUE (0 to 65535, or hex as 0x1644) to holding register ADDR\n"
     "(function 6), unchecked by any parameter rule, then reads it back and prints\n"
     "'ADDRESS VALUE'. Runs only when the meter's code is given with --write-enable;\n"
     "the code is sent to the write-enable register first only with --unlock. A\n"
     "read-back that differs exits 3.\n"
     "  --unlock               send the write-enable code ahead of the value\n"},
    {Command::Report,
     "report [--as-found FILE] [--duration SECONDS] [--technician TEXT] [--site TEXT]\n"
     "         [--notes TEXT] [--lang ru|en] -o FILE.pdf",
     report_text_help()},
};

// Returns a pointer into the static table, which stays valid until the program ends and is not the
// caller's to free, or nullptr for a command without an entry.
const CommandHelp* help_of(Command command) {
  // Has to be a reference: the address returned would otherwise be that of a loop copy, gone on
  // return.
  for (const CommandHelp& help : kCommandHelp)
    if (help.command == command) return &help;
  return nullptr;
}

}  // namespace

// Puts the usage line, the command list, the line options and the exit statuses together, with a
// blank line between the sections. It is also what command_help gives for a command that has no
// entry.
std::string program_help() {
  std::string text =
      "Usage: flowtool-cli [OPTION]... COMMAND [ARGUMENT]...\n"
      "Talks to the flow meter as a Modbus RTU slave on a serial line (or through a\n"
      "Modbus TCP gateway, or a serial device server that passes RTU frames over TCP).\n"
      "Results go to standard output, messages to standard error.\n"
      "\n"
      "Commands:\n";
  // Only the usage is shown; the longer text is left to command_help. A usage that itself holds a
  // line break, as that of report does, takes two lines here.
  for (const CommandHelp& help : kCommandHelp) text += "  " + std::string(help.usage) + "\n";
  text += "\n";
  text += kLineOptions;
  // These two are added here and are not part of kLineOptions, so the help of a single command
  // does not list them. The closing empty line sets the exit statuses apart.
  text +=
      "  --help                 this text; after a command, the command's help\n"
      "  --version              the tool's version\n"
      "\n";
  text += kExitStatus;
  return text;
}

// For info the result is "Usage: flowtool-cli [OPTION]... info", its text, a blank line, the line
// options, a blank line and the exit statuses.
std::string command_help(Command command) {
  const CommandHelp* help = help_of(command);
  // Command::None arrives here, and the check has to come before the first use of `help`, which is
  // null then.
  if (!help) return program_help();
  // ports opens no line: of the common options it takes only --json.
  if (command == Command::Ports)
    return "Usage: flowtool-cli ports [--json]\n" + std::string(help->text) +
           "  --json                 one JSON document\n\n" + kExitStatus;
  // The entry's text and kLineOptions both end with a newline of their own, so each "\n" added
  // after them makes a blank line.
  return "Usage: flowtool-cli [OPTION]... " + std::string(help->usage) + "\n" + help->text + "\n" +
         kLineOptions + "\n" + kExitStatus;
}

// FLOWTOOL_VERSION has to expand to a string literal, since the two are joined at compile time.
// run_snapshot passes this same text to take_snapshot, so a change of wording reaches further than
// the --version output.
std::string version_text() { return "flowtool-cli " FLOWTOOL_VERSION; }

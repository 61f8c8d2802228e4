#pragma once
// The command line of flowtool-cli as one parsed value: the line to open,
// the command and its arguments. parse_invocation() is a pure function
// (arguments in, an invocation or a usage error out; no I/O, no exit), so
// the program, the tests and a fuzzer share it.
//
//   flowtool-cli [OPTION]... COMMAND [ARGUMENT]... [OPTION]...

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/raw_registers.h"
#include "device/bus_scan.h"
#include "device/parameters.h"
#include "device/register_map.h"
#include "device/report_gathering.h"
#include "device/report_texts.h"
#include "link/rs485_direction.h"
#include "link/seconds_text.h"
#include "link/serial_port.h"
#include "link/tcp_line.h"
#include "result.h"

enum class Command {
  None,
  Ports,
  Info,
  Read,
  Write,
  Snapshot,
  Diff,
  Restore,
  Scan,
  Poll,
  RawRead,
  RawWrite,
  Report
};

// What `read` can read: the three measurements and the four parameters.
enum class Quantity { Flow, Velocity, Volume, Kq, Kf, Dn, FieldType };

// The command line's response timeout unless --timeout says otherwise:
// shorter than the window's, so that a script learns of a silent meter soon.
inline constexpr std::chrono::seconds kDefaultCliTimeout{1};

struct LineOptions {
  std::string port;               // --port PATH
  std::optional<TcpAddress> tcp;  // --tcp HOST[:PORT]
  // --rtu-tcp HOST[:PORT]: RTU frames over TCP (a serial device server in raw mode)
  std::optional<TcpAddress> rtuTcp;
  Rs485Direction rs485;  // --rs485 MODE, --rts-delay MICROSECONDS (serial port only)
  int baud = 19200;      // --baud
  int dataBits = 8;      // --framing
  char parity = 'N';
  int stopBits = 1;
  int slave = 1;                                               // --slave
  std::chrono::microseconds timeout = kDefaultCliTimeout;      // --timeout
  std::string timeoutText = seconds_text(kDefaultCliTimeout);  // as typed: "timeout after 0.2 s"
  std::uint16_t writeEnableCode = PROGRAMM_WRITE_ENABLE;       // --write-enable
  bool writeEnableGiven = false;

  bool overTcp() const { return tcp.has_value(); }
  // Through a network connection (--tcp or --rtu-tcp): the far end sets the
  // serial line's rate and framing.
  bool overNetwork() const { return tcp.has_value() || rtuTcp.has_value(); }
  int bitsPerByte() const { return bits_per_character(dataBits, parity, stopBits); }
};

struct WriteArguments {
  Parameter parameter = Parameter::Kq;
  std::uint16_t value = 0;  // the register value, checked by the window's rules
};

struct ScanArguments {
  std::vector<int> slaves;  // ascending
  std::vector<int> bauds;   // in the order typed
  std::chrono::microseconds probeTimeout = kDefaultProbeTimeout;
  bool first = false;
};

struct PollArguments {
  std::chrono::microseconds interval = std::chrono::seconds(1);
  std::optional<long> count;  // none: until Ctrl-C
  bool csv = false;
  std::string outputFile;  // --output FILE: rows appended there; empty: standard output
  char separator = ',';    // --separator (CSV); ';' by default with --decimal-comma
  bool decimalComma = false;
  bool localTime = false;  // --local-time: local time with its UTC offset instead of UTC
  bool reconnect = false;  // --reconnect: open the line again after it is gone
};

// raw-read ADDR [COUNT] [--as FORMAT] and raw-write ADDR VALUE [--unlock].
struct RawArguments {
  int address = 0;
  int count = 1;  // values of the format, not registers
  RawFormat format = RawFormat::U16;
  std::uint16_t value = 0;  // raw-write
  bool unlock = false;      // raw-write: the write-enable code first
};

// report [--as-found FILE] [--duration SECONDS] [--technician TEXT]
// [--site TEXT] [--notes TEXT] [--lang ru|en] -o FILE.pdf
struct ReportArguments {
  std::string asFoundFile;  // empty: as found is this run's first read
  int seconds = kReportRunSecondsDefault;
  std::string technician;
  std::string site;
  std::string notes;
  ReportLanguage language = ReportLanguage::English;
};

struct Invocation {
  Command command = Command::None;
  bool help = false;     // --help: the program's help, or the command's
  bool version = false;  // --version
  bool json = false;
  bool trace = false;
  LineOptions line;

  std::vector<Quantity> quantities;  // read; all when none were named
  WriteArguments write;
  std::string outputFile;    // snapshot and report -o FILE; empty: standard output
  std::string snapshotFile;  // diff and restore
  bool dryRun = false;       // restore
  bool force = false;        // restore
  ScanArguments scan;
  PollArguments poll;
  RawArguments raw;
  ReportArguments report;
};

// The arguments without the program name. A usage error fails with one line
// naming the option or value; control characters from the arguments are
// shown escaped in it ("\n", "\x1b").
Result<Invocation> parse_invocation(const std::vector<std::string>& arguments);

const char* command_name(Command command);
const char* quantity_name(Quantity quantity);
// The parameter behind kq, kf, dn and field-type; none for a measurement.
std::optional<Parameter> quantity_parameter(Quantity quantity);

#pragma once
// A commissioning report: the record a technician leaves after a
// commissioning or a service visit. Which meter, how it was reached, its four
// parameters as found and as left, a short run that shows it measures, who
// made it and when, and every failure met while its values were read.
//
// The window and the command line fill the same report (report_gathering.h)
// and render it the same way (report_html.h). A value that was not read is
// empty here and is shown as not read; nothing is ever filled with a default
// or an earlier value.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/meter.h"
#include "device/parameters.h"
#include "device/value_figures.h"

// Where the meter was reached. `baud` and `framing` are empty over a TCP
// connection, where the line's settings are the gateway's.
struct ReportConnection {
  std::string line;  // "/dev/ttyUSB0", or "10.0.0.5:502" over TCP
  bool overTcp = false;
  std::optional<int> baud;
  std::string framing;  // "8N1"
  int slave = 1;
};

// Where the as-found values came from.
enum class AsFoundSource {
  FirstRead,  // read from the meter before anything else in this session
  File,       // a parameter file written earlier
};

struct ReportParameter {
  Parameter parameter = Parameter::Kq;
  std::optional<std::uint16_t> asFound;
  std::optional<std::uint16_t> asLeft;

  // Only when both were read: a value not read is neither changed nor not.
  std::optional<bool> changed() const;
};

struct ReportRun {
  std::chrono::seconds planned{0};  // the length asked for
  double seconds = 0;               // from the first sample's start to the last's
  long samples = 0;
  long failedSamples = 0;  // samples with at least one value that failed
  bool stopped = false;    // ended by the operator before its length
  std::optional<ValueFigures> flow;
  std::optional<ValueFigures> velocity;
  std::optional<double> volumeStart;  // the first sample's volume read
  std::optional<double> volumeEnd;    // the last sample's volume read
};

// What a read was for.
enum class ReportStep { Identification, AsFound, AsLeft, Sample };

// A read that failed, with the value it was for and the cause in the front
// end's words. Samples that failed alike (the same value, the same cause) are
// one entry with their count, so that a register failing through a long run
// does not fill pages.
struct ReportFailure {
  ReportStep step = ReportStep::Identification;
  std::optional<Parameter> parameter;  // AsFound and AsLeft
  int column = 0;                      // Sample: the index into kMeasurementColumns
  long firstSample = 0;                // Sample: 1 for the run's first
  long count = 1;                      // Sample: how many samples failed so
  std::string cause;
};

struct CommissioningReport {
  std::string tool;  // "flowtool-cli 1.0.2"
  std::string time;  // local time with its UTC offset, "2026-12-17 21:05:07 +03:00"
  std::string technician;
  std::string site;
  std::string notes;  // may hold line breaks

  std::optional<Identification> meter;
  ReportConnection connection;

  AsFoundSource asFoundSource = AsFoundSource::FirstRead;
  std::string asFoundFile;  // the file's name, with AsFoundSource::File
  std::string asFoundTime;  // the file's own time stamp, with AsFoundSource::File
  // The file's meter, when it is not this meter (the serial numbers differ).
  std::optional<std::uint16_t> asFoundOtherSerial;

  std::array<ReportParameter, kParameters.size()> parameters{};
  ReportRun run;
  std::vector<ReportFailure> failures;

  CommissioningReport();
  // Every value of the report was read (and the as-found file is this
  // meter's): no failure, nothing missing.
  bool complete() const;
};

// "report-1234-2026-12-17.pdf": the file name proposed for a report; without
// an identification read, "report-2026-12-17.pdf".
std::string report_file_name(const CommissioningReport& report,
                             std::chrono::system_clock::time_point when);

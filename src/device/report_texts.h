#pragma once
// The words of a commissioning report in its two languages, one table for
// the window and the command line. Texts that come from elsewhere (the
// parameter texts, the causes of failures) are not here.

#include <optional>
#include <string_view>

enum class ReportLanguage { English, Russian };

// "en" or "ru"; none for any other code.
std::optional<ReportLanguage> report_language_named(std::string_view code);

enum class ReportText {
  Title,
  Tool,
  DateTime,
  Technician,
  Site,
  Notes,
  MeterSection,
  SoftwareName,
  SoftwareVersion,
  SerialNumber,
  ConnectionSection,
  Port,
  Gateway,
  BaudRate,
  Framing,
  Address,
  GatewaysLine,
  ParametersSection,
  Parameter,
  AsFound,
  AsLeft,
  Change,
  Changed,
  Unchanged,
  AsFoundFirstRead,
  AsFoundFile,
  AsFoundFileTaken,
  AsFoundOtherMeter,
  RunSection,
  RunLength,
  RunStopped,
  Samples,
  FailedSamples,
  Quantity,
  Minimum,
  Mean,
  Maximum,
  Flow,
  Velocity,
  Volume,
  VolumeStart,
  VolumeEnd,
  FailuresSection,
  NoFailures,
  Identification,
  SampleFailure,
  OfSamples,
  NotRead,
  OutsideTable,
  Seconds,
  Unnamed,
  Incomplete,
  FieldType,
  Count  // the number of texts, not a text
};

std::string_view report_text(ReportLanguage language, ReportText text);

/*
 * Judges a filled report and proposes its file name; the constructor gives each row its parameter
 * id, and the reads are filled in afterwards.
 */
#include "device/commissioning_report.h"

#include <ctime>

std::optional<bool> ReportParameter::changed() const {
  if (!asFound || !asLeft) return std::nullopt;
  return *asFound != *asLeft;
}

CommissioningReport::CommissioningReport() {
  for (std::size_t i = 0; i < kParameters.size(); ++i) parameters[i].parameter = kParameters[i].id;
}

bool CommissioningReport::complete() const {
  if (!failures.empty() || !meter || asFoundOtherSerial) return false;
  for (const ReportParameter& row : parameters)
    if (!row.asFound || !row.asLeft) return false;
  // A run without samples shows nothing, so it leaves the report incomplete even when no read
  // failed.
  return run.samples > 0 && run.failedSamples == 0;
}

std::string report_file_name(const CommissioningReport& report,
                             std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  // A date such as 2026-12-17 takes 10 characters and a terminator.
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  if (!report.meter) return std::string("report-") + date + ".pdf";
  return "report-" + std::to_string(report.meter->serialNumber) + "-" + date + ".pdf";
}

#pragma once
// The commissioning report from the window: its menu entry (only while
// connected) asks for the header and the as-found source and opens the
// report window, which reads the identification, the parameters as found and
// as left, then runs the measurement, one step per event between the
// operator's other events, with Stop. Then the window shows the report, saves
// it as a PDF or prints it. The report is the library's (report_gathering.h,
// report_html.h), the same as the command line's.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/program.h"
#include "device/meter.h"
#include "device/parameters.h"
#include "device/report_gathering.h"
#include "device/snapshot.h"
#include "windows/report_dialog.h"

class ReportWindow;

// The report's steps, one per event, so that the window shows what is read
// and Stop works between any two: the identification, the parameters as
// found, as left, then the run's samples.
enum class ReportPhase { Identification, AsFound, AsLeft, Run };

// One report: the meter it reads (the connection and slave it was begun
// on), its reads so far, and its window.
struct ReportSession {
  ReportPhase phase = ReportPhase::Identification;
  std::optional<Snapshot> asFound;  // the parameter file chosen, read
  std::string asFoundFile;
  int seconds = 0;
  QPointer<ReportWindow> window;
  std::unique_ptr<Meter> meter;
  std::unique_ptr<ReportGathering> gathering;
  int connection = 0;
  int slave = 0;
  bool finished = false;
  QString html;  // the finished report's page
};

void on_report(Program& program, const Event& event);
void on_report_sample(Program& program, const Event& event);
void on_report_stop(Program& program, const Event& event);
void on_report_save(Program& program, const Event& event);
void on_report_print(Program& program, const Event& event);

// A parameter's value read over the current connection: kept when it is the
// first of that parameter from that slave, for a report's as found.
void note_parameter_read(ProgramState& state, int slave, Parameter parameter, std::uint16_t value);

// Ends a running measurement where it is (the program's exit).
void stop_report_run(Program& program);

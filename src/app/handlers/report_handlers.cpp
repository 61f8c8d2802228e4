/*
 * Gathers a commissioning report from the connected meter in small steps, shows it, and saves or
 * prints the finished page. on_report builds a ReportSession and gives it to the program; sample
 * events then lead on_report_sample through the reading phases and the measuring run.
 * finish_report ends the run, whether by completion, Stop or a changed connection, and saving and
 * printing wait for it. Events from a report window count only if that window belongs to the
 * current session. note_parameter_read keeps the first values read on a connection, which can
 * serve as the as-found ones.
 */
#include "app/handlers/report_handlers.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSpinBox>
#include <chrono>

#include "app/console_error.h"
#include "app/element_keys.h"
#include "app/elements.h"
#include "app/handlers/failure_report.h"
#include "app/main_window.h"
#include "app/program_constants.h"
#include "device/report_html.h"
#include "device/snapshot_file.h"
#include "device/time_stamp.h"
#include "language_dicts.h"
#include "report/report_document.h"
#include "version.h"
#include "windows/file_dialog.h"
#include "windows/log_view.h"
#include "windows/modal.h"
#include "windows/report_window.h"

namespace key = element_key;

namespace {

// What the dialog proposes: the last request of this run, else the defaults.
ReportRequest last_report_request{QString(), QString(), QString(), kReportRunSecondsDefault,
                                  QString()};

// The report window that sent the event, with its session.
ReportSession* sending_report(Program& program, const Event& event) {
  // The session can outlive its window: the QPointer turns null when the window is destroyed, and
  // an event from a replaced window no longer matches.
  ReportSession* session = program.reportSession();
  return session && session->window && event.window == session->window ? session : nullptr;
}

// The report speaks the window's language.
ReportLanguage window_report_language() {
  // Compares addresses, not contents: any active dictionary other than lang_dict_en gives a
  // Russian report.
  return &l() == &lang_dict_en ? ReportLanguage::English : ReportLanguage::Russian;
}

ReportConnection window_connection(const ProgramState& state, int slave) {
  const LineSettings& line = state.link.port().settings();
  ReportConnection connection;
  connection.line = line.port;
  connection.baud = line.baudRate;
  // Data bits, parity letter and stop bits in a row: 8, N and 1 give 8N1.
  connection.framing =
      std::to_string(line.dataBits) + std::string(1, line.parity) + std::to_string(line.stopBits);
  connection.slave = slave;
  return connection;
}

// The first reads kept for this connection and slave; none of another
// connection.
ReportGathering::EarlierReads first_reads(ProgramState& state, int slave) {
  // The connection number guards against values of an earlier connection that have not been
  // cleared yet; note_parameter_read clears them only at its next call. For a slave without reads,
  // value() gives an empty set and adds no entry.
  if (state.firstReadsConnection != state.connectionNumber) return {};
  return state.firstParameterReads.value(slave);
}

// The report is done: its page into the window.
void finish_report(ReportSession& session, bool stopped, const QString& status) {
  // The run is ended before the page is made, so the page shows the report in its final state.
  // From finished on, sample and stop events are ignored, and save and print are accepted.
  session.gathering->endRun(stopped);
  session.finished = true;
  const CommissioningReport& report = session.gathering->report();
  // Kept in the session because the window, the PDF and the printer all use this one page; a later
  // change of language does not alter it.
  session.html = QString::fromStdString(report_html(report, window_report_language()));
  for (const ReportFailure& failure : report.failures) console_error("report: " + failure.cause);
  if (session.window)
    session.window->showReport(
        session.html, !status.isEmpty()
                          ? status
                          : l_text(report.complete() ? "report done" : "report incomplete"));
}

// The step the session is at, then the next one posted at once (the run's
// samples then come on the window's timer).
void take_report_step(Program& program, ReportSession& session) {
  // Does the one step of the current phase and moves the phase on. The caller has already checked
  // that the window exists.
  ProgramState& state = program.state();
  ReportGathering& gathering = *session.gathering;
  switch (session.phase) {
    case ReportPhase::Identification:
      gathering.readIdentification();
      // With a parameter file the as-found values come from it, so the phase skips AsFound and
      // goes straight to AsLeft.
      if (session.asFound) gathering.takeAsFoundFrom(*session.asFound, session.asFoundFile);
      session.phase = session.asFound ? ReportPhase::AsLeft : ReportPhase::AsFound;
      break;
    case ReportPhase::AsFound:
      gathering.readAsFound(first_reads(state, session.slave));
      // Noted so that a later report on this connection starts from the same as-found values, even
      // after parameters were written. Values noted earlier stay as they are.
      for (const ReportParameter& row : gathering.report().parameters)
        if (row.asFound) note_parameter_read(state, session.slave, row.parameter, *row.asFound);
      session.phase = ReportPhase::AsLeft;
      break;
    case ReportPhase::AsLeft:
      gathering.readAsLeft();
      gathering.startRun(std::chrono::seconds(session.seconds));
      session.phase = ReportPhase::Run;
      break;
    case ReportPhase::Run:
      return;
  }
  // Indexed by the phase just set, so the order must match ReportPhase: after the identification
  // with a file chosen, the phase is AsLeft, index 2. A new phase needs its text at the same
  // place.
  static constexpr const char* kNextStepText[] = {"report reading identification",
                                                  "report reading as found",
                                                  "report reading as left", "report measuring"};
  session.window->showProgress(l_text(kNextStepText[static_cast<int>(session.phase)]));
  // A sample event already waiting, such as one from the window's timer, will drive the next step
  // itself; a second would only pile up.
  if (!program.queue().holds([](const Event& e) { return e.name == key::kReportSample; }))
    program.queue().post(session.window, key::kReportSample);
}

}  // namespace

void note_parameter_read(ProgramState& state, int slave, Parameter parameter, std::uint16_t value) {
  // The first read on a new connection drops the values of all slaves from the one before, since
  // another meter may now answer at the same address.
  if (state.firstReadsConnection != state.connectionNumber) {
    state.firstParameterReads.clear();
    state.firstReadsConnection = state.connectionNumber;
  }
  auto& reads = state.firstParameterReads[slave];
  // A slot in reads has the index of its parameter in kParameters. A filled slot is left alone:
  // when 100 is read, 120 written and read back, 100 stays.
  for (std::size_t i = 0; i < kParameters.size(); ++i)
    if (kParameters[i].id == parameter && !reads[i]) reads[i] = value;
}

void on_report(Program& program, const Event& event) {
  ProgramState& state = program.state();
  if (!state.connectstatus())
    return show_failure(program, {l_text("report not connected"), l_text("report not connected")});
  // An unfinished report is brought to the front instead of starting a second one on the same
  // line; a finished one is replaced further down.
  if (ReportSession* running = program.reportSession();
      running && running->window && !running->finished) {
    running->window->raise();
    running->window->activateWindow();
    return;
  }
  const auto request = report_dialog(last_report_request, program.mainwindow());
  if (!request) return;
  // Remembered before the file is loaded, so that after a refused file the dialog proposes the
  // same entries again.
  last_report_request = *request;

  std::optional<Snapshot> asFound;
  // The file is read before a session is made or the earlier window closed, so a refused file
  // leaves the previous report as it was.
  if (!request->asFoundFile.isEmpty()) {
    auto loaded = load_snapshot(request->asFoundFile.toStdString());
    if (!loaded) {
      const QString whole =
          l_text("parameters file refused whole")
              .arg(request->asFoundFile, QString::fromStdString(loaded.failure().text));
      console_error(whole.toStdString());
      return show_failure(program, {l_text("parameters file refused"), whole});
    }
    asFound = loaded.value();
  }

  // The address box's value at this pass names the meter for the whole
  // report; the run stops when the connection changes.
  const int slave = event.value(key::kAddressBox).toInt();
  auto session = std::make_unique<ReportSession>();
  session->connection = state.connectionNumber;
  session->slave = slave;
  // The gathering is built on this meter. ReportSession declares meter before gathering, so the
  // gathering is destroyed first; keep that order.
  session->meter = std::make_unique<Meter>(state.link.master(), slave, state.settings.writeenable);
  session->gathering = std::make_unique<ReportGathering>(
      *session->meter, window_connection(state, slave),
      [](const Failure& failure) { return window_failure_text(failure); });
  ReportGathering& gathering = *session->gathering;
  CommissioningReport& report = gathering.report();
  report.tool = (PROGRAMM_NAME + " " + FLOWTOOL_VERSION).toStdString();
  report.time = local_seconds_readable(std::chrono::system_clock::now());
  report.technician = request->technician.toStdString();
  report.site = request->site.toStdString();
  report.notes = request->notes.toStdString();

  session->asFound = std::move(asFound);
  session->asFoundFile = request->asFoundFile.toStdString();
  session->seconds = request->seconds;

  // Closed while the earlier session is still the program's, because the window is reached through
  // that session.
  if (ReportSession* earlier = program.reportSession(); earlier && earlier->window)
    earlier->window->close();
  auto* window = new ReportWindow(program.queue());
  // The session only observes the window through a QPointer and does not own it.
  session->window = window;
  program.setReportSession(std::move(session));
  window->show();
  place_beside(window, program.mainwindow());
  window->showProgress(l_text("report reading identification"));
  // The window's sample events drive everything from here. The phase is still Identification, so
  // the first event reads the identification and not a sample.
  window->startRun(static_cast<int>(std::chrono::milliseconds(kReportSampleInterval).count()));
}

void on_report_sample(Program& program, const Event& event) {
  ReportSession* session = sending_report(program, event);
  // A sample posted before a Stop arrives after it: it is not taken.
  if (!session || session->finished || !session->window->running()) return;
  ProgramState& state = program.state();
  // Samples from another connection would not be this meter's: the run ends
  // with what it has.
  if (!state.connectstatus() || state.connectionNumber != session->connection)
    return finish_report(*session, true, l_text("report connection changed"));
  ReportGathering& gathering = *session->gathering;
  // Until the run phase, an event does one reading step, whether it came from the timer or was
  // posted by the step before.
  if (session->phase != ReportPhase::Run) return take_report_step(program, *session);
  gathering.takeSample();
  // No next sample due means the planned run is over; the empty status lets finish_report choose
  // between done and incomplete.
  if (!gathering.nextSampleDue()) return finish_report(*session, false, QString());
  session->window->showProgress(
      l_text("report progress").arg(gathering.samplesTaken()).arg(gathering.samplesPlanned()));
}

void on_report_stop(Program& program, const Event& event) {
  ReportSession* session = sending_report(program, event);
  // Stop is accepted in every phase, so a report can end with only the steps done so far.
  if (!session || session->finished) return;
  finish_report(*session, true, l_text("report stopped"));
}

void on_report_save(Program& program, const Event& event) {
  ReportSession* session = sending_report(program, event);
  if (!session || !session->finished) return;
  const QString proposed = QString::fromStdString(
      report_file_name(session->gathering->report(), std::chrono::system_clock::now()));
  const auto path = ask_save_path(session->window, l_text("report save title"), proposed,
                                  l_text("report save filter"));
  if (!path) return;
  // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed save
  // leaves an existing report untouched.
  QSaveFile file(*path);
  const QByteArray pdf = report_pdf(session->html);
  // The order matters: an empty PDF ends the chain before the file is opened, and commit is
  // reached only when every byte was taken.
  const bool written = !pdf.isEmpty() && file.open(QIODevice::WriteOnly) &&
                       file.write(pdf) == pdf.size() && file.commit();
  if (!written) {
    const QString why = file.errorString();
    console_error(("the report could not be saved to " + *path + ": " + why).toStdString());
    return show_failure(program, {l_text("report save failed"),
                                  l_text("report save failed whole").arg(*path, why)});
  }
  set_element_text(program.mainwindow(), key::kStatusBar, l_text("report saved").arg(*path));
}

void on_report_print(Program& program, const Event& event) {
  ReportSession* session = sending_report(program, event);
  if (!session || !session->finished) return;
  QPrinter printer(QPrinter::HighResolution);
  // Set before the dialog opens, so that the dialog starts from A4 and the operator's choice comes
  // after it.
  printer.setPageSize(QPageSize(QPageSize::A4));
  QPrintDialog dialog(&printer, session->window);
  if (run_modal(dialog) != QDialog::Accepted) return;
  ReportDocument page(session->html);
  page.print(&printer);
}

void stop_report_run(Program& program) {
  // Only the window is told to stop; no report page is made here.
  if (ReportSession* session = program.reportSession(); session && session->window)
    session->window->stop();
}

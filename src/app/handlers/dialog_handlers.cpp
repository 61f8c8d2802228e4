#include "app/handlers/dialog_handlers.h"

#include "app/handlers/log_view_handlers.h"
#include "app/main_window.h"
#include "windows/about_box.h"
#include "windows/properties_dialog.h"
#include "windows/settings_dialog.h"

namespace {

SettingsShown settings_shown(const ProgramState& state) {
  return {state.comlist,           state.settings.comport,   state.baudRatelist,
          state.settings.baudRate, state.settings.mbaddress, state.settings.mbtimeout};
}

}  // namespace

void on_about(Program& program, const Event&) { show_about_box(program.mainwindow()); }

void on_properties(Program& program, const Event& event) {
  bool& logviewmode = program.state().settings.logviewmode;
  const auto confirmed = properties_window(logviewmode, program.mainwindow());
  if (!confirmed) return;
  logviewmode = *confirmed;
  // Stored now, not at exit; a store that refuses the write says so on the
  // console instead of losing the switch quietly at the next start.
  program.store().writeThrough(setting::kLogviewmode.key, logviewmode);
  if (!program.logwindow()) logview(program);
  if (event.window) event.window->repaint();
}

void on_settings(Program& program, const Event&) {
  SettingsValues& settings = program.state().settings;
  const auto timeout = settings_window(settings_shown(program.state()), program.mainwindow());
  if (!timeout) return;
  settings.mbtimeout = *timeout;
  // The dialog shows framing boxes whose values are never read: confirming
  // it puts the framing back to its defaults for the rest of the run.
  settings.resetFraming();
}

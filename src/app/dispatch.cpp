#include "app/dispatch.h"

#include <array>

#include "app/main_window.h"
#include "app/handlers/parameter_handlers.h"
#include "app/handlers/read_handlers.h"
#include "app/handlers/connection.h"
#include "windows/about_box.h"
#include "windows/log_view.h"
#include "windows/properties_dialog.h"
#include "windows/settings_dialog.h"

namespace {

enum class Match { Contains, Equals };

struct Alternative {
  Match match;
  const char* key;
  Handler handler;
};

void on_about(Program& program, const Event&) { show_about_box(program); }

void on_properties(Program& program, const Event& event) {
  if (!properties_window(program)) return;
  if (!program.logwindow()) logview(program);
  if (event.window) event.window->repaint();
}

void on_settings(Program& program, const Event&) { settings_window(program); }

const std::array<Alternative, 19> chain = {{
    {Match::Contains, "_key_about_", on_about},
    {Match::Contains, "_key_properties_", on_properties},
    {Match::Contains, "_key_settings_", on_settings},
    {Match::Equals, "Clear", on_clear},
    {Match::Equals, "update", on_update},
    {Match::Equals, "-CONNECT-", on_connect},
    {Match::Equals, "-VERSION-", on_read_version},
    {Match::Equals, "-READFLOW-", on_read_flow},
    {Match::Equals, "-READVELOCITY-", on_read_velocity},
    {Match::Equals, "-READVOLUME-", on_read_volume},
    {Match::Equals, "-WRITECOEFF_KQ-", on_write_kq},
    {Match::Equals, "-READCOEFF_KQ-", on_read_kq},
    {Match::Equals, "-WRITECOEFF_KF-", on_write_kf},
    {Match::Equals, "-READCOEFF_KF-", on_read_kf},
    {Match::Equals, "-WRITEFIELDTYPE-", on_write_field_type},
    {Match::Equals, "-READFIELDTYPE-", on_read_field_type},
    {Match::Equals, "-WRITEDN-", on_write_dn},
    {Match::Equals, "-READDN-", on_read_dn},
    {Match::Equals, "Read All", on_read_all},
}};

bool matches(const Alternative& alt, const QString& name) {
  return alt.match == Match::Contains ? name.contains(alt.key) : name == alt.key;
}

}  // namespace

bool dispatch_to_handler(Program& program, const Event& event) {
  for (const Alternative& alt : chain) {
    if (!matches(alt, event.name)) continue;
    alt.handler(program, event);
    return true;
  }
  return false;
}

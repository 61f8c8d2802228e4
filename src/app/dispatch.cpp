/*
 * Routes an event to a handler by looking its name up in a constant table, tried from top to
 * bottom. dispatch_to_handler() tests a row with matches(), calls that row's handler with the
 * program and the whole event, and stops there. Nothing is kept between calls, so the table's
 * contents and order alone decide where a name goes.
 */
#include "app/dispatch.h"

#include <array>

#include "app/element_keys.h"
#include "app/handlers/connection.h"
#include "app/handlers/dialog_handlers.h"
#include "app/handlers/find_meter_handlers.h"
#include "app/handlers/language_choice.h"
#include "app/handlers/log_view_handlers.h"
#include "app/handlers/parameter_file_handlers.h"
#include "app/handlers/parameter_handlers.h"
#include "app/handlers/read_handlers.h"
#include "app/handlers/report_handlers.h"
#include "app/handlers/rs485_choice.h"
#include "app/handlers/trend_handlers.h"
#include "app/warning.h"

namespace {

enum class Match { Contains, Equals };

struct Alternative {
  Match match;
  const char* key;
  Handler handler;
};

namespace key = element_key;

// The stated size must equal the number of rows: too small does not compile, too large fills the
// rest with rows that have a null key and no handler. Since the upper row wins, a Contains key
// that is part of a longer key has to stand below the row of the longer one.
const std::array<Alternative, 36> kChain = {{
    {Match::Contains, key::kAboutEntry, on_about},
    {Match::Contains, key::kPropertiesEntry, on_properties},
    {Match::Contains, key::kSettingsEntry, on_settings},
    {Match::Contains, key::kLanguageEntry, on_language},
    {Match::Contains, key::kRs485Entry, on_rs485_mode},
    {Match::Contains, key::kTrendEntry, on_trend},
    {Match::Contains, key::kReportEntry, on_report},
    {Match::Contains, key::kFindMeterEntry, on_find_meter},
    {Match::Contains, key::kSaveParametersEntry, on_save_parameters},
    {Match::Contains, key::kCompareParametersEntry, on_compare_parameters},
    {Match::Contains, key::kRestoreParametersEntry, on_restore_parameters},
    {Match::Equals, key::kClear, on_clear},
    {Match::Equals, key::kLogSaveButton, on_log_save},
    {Match::Equals, key::kTrendStartButton, on_trend_start},
    {Match::Equals, key::kTrendStopButton, on_trend_stop},
    {Match::Equals, key::kTrendSample, on_trend_sample},
    {Match::Equals, key::kReportSample, on_report_sample},
    {Match::Equals, key::kReportStopButton, on_report_stop},
    {Match::Equals, key::kReportSaveButton, on_report_save},
    {Match::Equals, key::kReportPrintButton, on_report_print},
    {Match::Equals, key::kTrendExportButton, on_trend_export},
    {Match::Equals, key::kUpdateButton, on_update},
    {Match::Equals, key::kConnectButton, on_connect},
    {Match::Equals, key::kVersionButton, on_read_version},
    {Match::Equals, key::kReadFlowButton, on_read_flow},
    {Match::Equals, key::kReadVelocityButton, on_read_velocity},
    {Match::Equals, key::kReadVolumeButton, on_read_volume},
    {Match::Equals, key::kWriteKqButton, on_write_kq},
    {Match::Equals, key::kReadKqButton, on_read_kq},
    {Match::Equals, key::kWriteKfButton, on_write_kf},
    {Match::Equals, key::kReadKfButton, on_read_kf},
    {Match::Equals, key::kWriteFieldTypeButton, on_write_field_type},
    {Match::Equals, key::kReadFieldTypeButton, on_read_field_type},
    {Match::Equals, key::kWriteDnButton, on_write_dn},
    {Match::Equals, key::kReadDnButton, on_read_dn},
    {Match::Equals, key::kReadAllButton, on_read_all},
}};

// The event "_key_language_en_" contains "_key_language_" and so reaches on_language, while
// "-CONNECT-" has to equal its key exactly. Both tests are case-sensitive.
bool matches(const Alternative& alt, const QString& name) {
  return alt.match == Match::Contains ? name.contains(alt.key) : name == alt.key;
}

}  // namespace

bool dispatch_to_handler(Program& program, const Event& event) {
  for (const Alternative& alt : kChain) {
    if (!matches(alt, event.name)) continue;
    // The handler gets the full name, so a suffix such as "en_" is still there for it to read. The
    // true below says that a row matched, not that the handler succeeded.
    alt.handler(program, event);
    return true;
  }
  // Some events have no handler by design (the context menu's "Paste" and
  // "About..."); a warning, so that a misspelt event name is seen.
  warn("no handler takes the event '" + event.name + "'");
  return false;
}

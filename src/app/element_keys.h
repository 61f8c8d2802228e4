#pragma once
// Every element key of the windows, named once. An element key is a
// widget's objectName, and a button delivers it as the name of its event, so
// the loop's dispatch chain, the main window's layout table, the handlers,
// the dialogs and the tests all meet on these names. A misspelt name does not
// compile; a misspelt text here would find no element, which is why the texts
// are written nowhere else. The texts are fixed: the events, the stored
// settings and the tests of the windows depend on them.
//
// Plain character arrays, so that the constant tables (the layout, the
// dispatch chain) can hold them.

namespace element_key {

// Main window: port, baud rate and address.
inline constexpr char kPortBox[] = "-COMPORT-";
inline constexpr char kBaudBox[] = "-BAUDARTE-";
inline constexpr char kAddressBox[] = "-MBADDRESS-";
inline constexpr char kUpdateButton[] = "update";
inline constexpr char kConnectButton[] = "-CONNECT-";

// Main window: identification.
inline constexpr char kVersionButton[] = "-VERSION-";
inline constexpr char kNameText[] = "-NAMETEXT-";
inline constexpr char kVersionText[] = "-VERTEXT-";
inline constexpr char kSerialText[] = "-SERTEXT-";

// Main window: measurements.
inline constexpr char kFlowField[] = "-FLOW-";
inline constexpr char kReadFlowButton[] = "-READFLOW-";
inline constexpr char kVelocityField[] = "-VELOCITY-";
inline constexpr char kReadVelocityButton[] = "-READVELOCITY-";
inline constexpr char kVolumeField[] = "-VOLUME-";
inline constexpr char kReadVolumeButton[] = "-READVOLUME-";

// Main window: parameters.
inline constexpr char kKqField[] = "-COEFF_KQ-";
inline constexpr char kReadKqButton[] = "-READCOEFF_KQ-";
inline constexpr char kWriteKqButton[] = "-WRITECOEFF_KQ-";
inline constexpr char kKfField[] = "-COEFF_KF-";
inline constexpr char kReadKfButton[] = "-READCOEFF_KF-";
inline constexpr char kWriteKfButton[] = "-WRITECOEFF_KF-";
inline constexpr char kDnBox[] = "-DNTYPE-";
inline constexpr char kReadDnButton[] = "-READDN-";
inline constexpr char kWriteDnButton[] = "-WRITEDN-";
inline constexpr char kFieldTypeBox[] = "-FIELDTYPE-";
inline constexpr char kFieldTypeFrequency[] = "-FIELDTYPE_HZ-";
inline constexpr char kReadFieldTypeButton[] = "-READFIELDTYPE-";
inline constexpr char kWriteFieldTypeButton[] = "-WRITEFIELDTYPE-";

// Main window: the last rows.
inline constexpr char kReadAllButton[] = "Read All";
inline constexpr char kStatusBar[] = "-STATUSBAR-";
inline constexpr char kStatusBar2[] = "-STATUSBAR2-";
// Shown beside the status bars while the program waits for the line; it ends
// the wait at once and delivers no event.
inline constexpr char kStopButton[] = "-STOP-";

// Buttons whose key is also an event that comes from elsewhere: the
// context menu delivers "Clear" and "Exit" as well, and every exit path ends
// in "Exit". The log view window's buttons deliver their own texts.
inline constexpr char kExit[] = "Exit";
inline constexpr char kClose[] = "Close";
inline constexpr char kClear[] = "Clear";

// Menu-bar entries: an entry's event contains its key.
inline constexpr char kPropertiesEntry[] = "_key_properties_";
inline constexpr char kSettingsEntry[] = "_key_settings_";
inline constexpr char kAboutEntry[] = "_key_about_";
inline constexpr char kExitEntry[] = "_exit_";
// The language menu's entries: this key, the language code and "_"
// ("_key_language_en_").
inline constexpr char kLanguageEntry[] = "_key_language_";
// The RS-485 menu's entries: this key, the mode's name and "_"
// ("_key_rs485_rts-up_").
inline constexpr char kRs485Entry[] = "_key_rs485_";

// Log view window.
inline constexpr char kOutputArea[] = "-OUTPUT-";
inline constexpr char kLogSaveButton[] = "-LOGSAVE-";

// The trend window; its timer delivers the sample event.
inline constexpr char kTrendEntry[] = "_key_trend_";
inline constexpr char kTrendStartButton[] = "-TRENDSTART-";
inline constexpr char kTrendStopButton[] = "-TRENDSTOP-";
inline constexpr char kTrendExportButton[] = "-TRENDEXPORT-";
inline constexpr char kTrendIntervalBox[] = "-TRENDINTERVAL-";
inline constexpr char kTrendFigures[] = "-TRENDFIGURES-";
inline constexpr char kTrendSample[] = "-TRENDSAMPLE-";
inline constexpr char kTrendSeparatorBox[] = "-TRENDSEPARATOR-";
inline constexpr char kTrendDecimalCommaBox[] = "-TRENDDECIMALCOMMA-";
inline constexpr char kTrendLocalTimeBox[] = "-TRENDLOCALTIME-";

// The commissioning report: its menu entry, the dialog's boxes, and the
// report window's buttons, progress and preview; its timer delivers the
// sample event.
inline constexpr char kReportEntry[] = "_key_report_";
inline constexpr char kReportTechnician[] = "-REPORTTECHNICIAN-";
inline constexpr char kReportSite[] = "-REPORTSITE-";
inline constexpr char kReportNotes[] = "-REPORTNOTES-";
inline constexpr char kReportSeconds[] = "-REPORTSECONDS-";
inline constexpr char kReportAsFoundFile[] = "-REPORTASFOUND-";
inline constexpr char kReportChooseFile[] = "-REPORTCHOOSE-";
inline constexpr char kReportProgress[] = "-REPORTPROGRESS-";
inline constexpr char kReportPreview[] = "-REPORTPREVIEW-";
inline constexpr char kReportStopButton[] = "-REPORTSTOP-";
inline constexpr char kReportSaveButton[] = "-REPORTSAVE-";
inline constexpr char kReportPrintButton[] = "-REPORTPRINT-";
inline constexpr char kReportSample[] = "-REPORTSAMPLE-";

// The search for a meter. Each rate's tick box is kFindRate and the rate
// ("-FINDRATE-9600").
inline constexpr char kFindMeterEntry[] = "_key_find_meter_";
inline constexpr char kFindPortBox[] = "-FINDPORT-";
inline constexpr char kFindRate[] = "-FINDRATE-";
inline constexpr char kFindFirstAddress[] = "-FINDFROM-";
inline constexpr char kFindLastAddress[] = "-FINDTO-";
inline constexpr char kFindTimeoutBox[] = "-FINDTIMEOUT-";
inline constexpr char kFindStartButton[] = "-FINDSTART-";
inline constexpr char kFindStopButton[] = "-FINDSTOP-";
inline constexpr char kFindProgress[] = "-FINDPROGRESS-";
inline constexpr char kFindProgressText[] = "-FINDPROGRESSTEXT-";
inline constexpr char kFindList[] = "-FINDLIST-";

// The parameter files: menu entries, and the table windows' elements.
inline constexpr char kSaveParametersEntry[] = "_key_save_parameters_";
inline constexpr char kCompareParametersEntry[] = "_key_compare_parameters_";
inline constexpr char kRestoreParametersEntry[] = "_key_restore_parameters_";
inline constexpr char kParameterIntro[] = "-PARAMINTRO-";
inline constexpr char kParameterTable[] = "-PARAMTABLE-";

// Dialogs. The Settings dialog also has a port, a baud and an address box
// under the main window's keys.
inline constexpr char kOkButton[] = "Ok";
inline constexpr char kCancelButton[] = "Cancel";
inline constexpr char kLogViewSwitch[] = "-LOGVIEWMODE-";
inline constexpr char kTimeoutBox[] = "-TIMEOUT-";
inline constexpr char kDataBitsBox[] = "-DATABITS-";
inline constexpr char kStopBitsBox[] = "-STOPBITS-";
inline constexpr char kParityBox[] = "-PARITY-";
inline constexpr char kRtsCtsSwitch[] = "-RTSCTS-";
inline constexpr char kDsrDtrSwitch[] = "-DSRDTR-";
inline constexpr char kXonXoffSwitch[] = "-XONXOFF-";
inline constexpr char kRs485Switch[] = "-RS485MODE-";

}  // namespace element_key

// The windows' own names (objectName), by which tests find them.
namespace window_name {
inline constexpr char kMainWindow[] = "mainwindow";
inline constexpr char kContextMenu[] = "right_click_menu";
inline constexpr char kLogView[] = "logview_window";
inline constexpr char kProperties[] = "properties_window";
inline constexpr char kSettings[] = "settings_window";
inline constexpr char kAboutBox[] = "about_box";
inline constexpr char kTrend[] = "-TREND-";
inline constexpr char kFindMeter[] = "-FINDMETER-";
inline constexpr char kParameterCompare[] = "-PARAMCOMPARE-";
inline constexpr char kRestorePlan[] = "-RESTOREPLAN-";
inline constexpr char kOtherMeterQuestion[] = "-OTHERMETER-";
inline constexpr char kRestoreResult[] = "-RESTORERESULT-";
inline constexpr char kReportDialog[] = "-REPORTDIALOG-";
inline constexpr char kReportWindow[] = "-REPORTWINDOW-";
}  // namespace window_name

/*
 * Looks up a report's fixed words by key and language in one compile-time table, and turns a
 * language code into the enumerator that selects the column. A lookup uses the key itself as the
 * row number, with no search, so it depends on the table following the order of ReportText. A
 * static_assert checks that order during the build, so a misplaced row stops compilation instead
 * of putting a wrong label in a report.
 */
#include "device/report_texts.h"

#include <array>

namespace {

// The views point at string literals, which live as long as the program, so the texts handed out
// by report_text() stay valid after the call.
struct ReportTextRow {
  ReportText key;
  std::string_view english;
  std::string_view russian;
};

// The size comes from ReportText::Count, so a row too many does not compile. A row too few leaves
// a zeroed last row, whose key reads as Title (0) at a non-zero index, and the order check below
// fails. A new text therefore needs its enumerator and its row at the same position.
constexpr std::array<ReportTextRow, static_cast<std::size_t>(ReportText::Count)> kReportTexts = {{
    {ReportText::Title, "Commissioning report", "Отчёт о вводе в эксплуатацию"},
    {ReportText::Tool, "Tool", "Программа"},
    {ReportText::DateTime, "Date and time", "Дата и время"},
    {ReportText::Technician, "Technician", "Специалист"},
    {ReportText::Site, "Site / tag", "Объект / позиция"},
    {ReportText::Notes, "Notes", "Примечания"},
    {ReportText::MeterSection, "Meter", "Прибор"},
    {ReportText::SoftwareName, "Software name", "Название ПО"},
    {ReportText::SoftwareVersion, "Software version", "Версия ПО"},
    {ReportText::SerialNumber, "Serial number", "Серийный номер"},
    {ReportText::ConnectionSection, "Connection", "Подключение"},
    {ReportText::Port, "Port", "Порт"},
    {ReportText::Gateway, "Gateway (Modbus TCP)", "Шлюз (Modbus TCP)"},
    {ReportText::BaudRate, "Baud rate", "Скорость"},
    {ReportText::Framing, "Framing", "Формат кадра"},
    {ReportText::Address, "Address", "Адрес"},
    {ReportText::GatewaysLine, "set in the gateway", "задаётся в шлюзе"},
    {ReportText::ParametersSection, "Parameters", "Параметры"},
    {ReportText::Parameter, "Parameter", "Параметр"},
    {ReportText::AsFound, "As found", "До работ"},
    {ReportText::AsLeft, "As left", "После работ"},
    {ReportText::Change, "Change", "Изменение"},
    {ReportText::Changed, "changed", "изменён"},
    {ReportText::Unchanged, "unchanged", "без изменений"},
    {ReportText::AsFoundFirstRead, "As found: read from the meter before the work, in this session",
     "До работ: прочитано из прибора в начале этого сеанса"},
    {ReportText::AsFoundFile, "As found: from the parameter file", "До работ: из файла параметров"},
    {ReportText::AsFoundFileTaken, "taken", "записан"},
    {ReportText::AsFoundOtherMeter, "the file is of another meter, serial number",
     "файл относится к другому прибору, серийный номер"},
    {ReportText::RunSection, "Measurement run", "Контрольное измерение"},
    {ReportText::RunLength, "Length", "Длительность"},
    {ReportText::RunStopped, "stopped before its end", "остановлено досрочно"},
    {ReportText::Samples, "Samples", "Отсчётов"},
    {ReportText::FailedSamples, "Failed samples", "Неудачных отсчётов"},
    {ReportText::Quantity, "Quantity", "Величина"},
    {ReportText::Minimum, "Minimum", "Минимум"},
    {ReportText::Mean, "Mean", "Среднее"},
    {ReportText::Maximum, "Maximum", "Максимум"},
    {ReportText::Flow, "Flow, m3/h", "Расход, м3/ч"},
    {ReportText::Velocity, "Velocity, m/s", "Скорость потока, м/с"},
    {ReportText::Volume, "volume", "объём"},
    {ReportText::VolumeStart, "Volume at the start", "Объём в начале"},
    {ReportText::VolumeEnd, "Volume at the end", "Объём в конце"},
    {ReportText::FailuresSection, "Failures", "Ошибки"},
    {ReportText::NoFailures, "none", "нет"},
    {ReportText::Identification, "identification", "идентификация"},
    {ReportText::SampleFailure, "measurement run", "контрольное измерение"},
    {ReportText::OfSamples, "samples, first", "отсчётов, первый"},
    {ReportText::NotRead, "not read", "не прочитано"},
    {ReportText::OutsideTable, "raw value, outside the table", "код вне таблицы"},
    {ReportText::Seconds, "s", "с"},
    {ReportText::Unnamed, "(no name)", "(без названия)"},
    {ReportText::Incomplete, "Some values could not be read; they are marked \"not read\".",
     "Некоторые значения не удалось прочитать; они отмечены «не прочитано»."},
    {ReportText::FieldType, "Field type", "Тип поля"},
}};

// The rows stand in the order of the keys, so that a key is its row's index.
constexpr bool rows_in_key_order() {
  // If two neighbouring rows were swapped, say Tool at index 2 and DateTime at index 1, the loop
  // would stop at index 1, where the key is 2.
  for (std::size_t i = 0; i < kReportTexts.size(); ++i)
    if (static_cast<std::size_t>(kReportTexts[i].key) != i) return false;
  return true;
}
static_assert(rows_in_key_order());

}  // namespace

// The match is exact and case-sensitive: "RU", "ru-RU" and an empty code give none, and the caller
// decides what to do then.
std::optional<ReportLanguage> report_language_named(std::string_view code) {
  if (code == "en") return ReportLanguage::English;
  if (code == "ru") return ReportLanguage::Russian;
  return std::nullopt;
}

std::string_view report_text(ReportLanguage language, ReportText text) {
  // The index is not checked at run time, so the key must be a real text; Count would lie one past
  // the last row.
  const ReportTextRow& row = kReportTexts[static_cast<std::size_t>(text)];
  return language == ReportLanguage::Russian ? row.russian : row.english;
}

/*
 * Holds the window texts as two constant tables and a pointer to the one in use. l() gives the
 * table behind that pointer, its operator[] looks a key up, and select_language() moves the
 * pointer through the map of language codes. The rows are views of string literals, which last for
 * the whole run.
 */
#include "language_dicts.h"

// Scans the rows in order, and the first match wins. The comparison is exact, so "exit" and "Exit"
// need a row each.
std::string LanguageTable::operator[](std::string_view key) const {
  for (const auto& [k, text] : rows_)
    if (k == key) return std::string(text);
  return std::string(key);
}

// The key of the Kf row begins with the Cyrillic capital Es (U+0421); the Kq
// row is all Latin. The Russian text of "Ok" is the Cyrillic "ОК".
const LanguageTable lang_dict_en({
    {"port", "COM port"},
    {"baudrate", "Baudrate"},
    {"address", "Address"},
    {"timeout", "Timeout"},
    {"update", "Update"},
    {"connect_port", "Connect"},
    {"exit", "Exit"},
    {"Exit", "Exit"},
    {"information", "Information"},
    {"read", "Read"},
    {"write", "Write"},
    {"name sw", "Name SW:"},
    {"version", "Version SW:"},
    {"serial#", "Serial# :"},
    {"disconnect", "Disconnect"},
    {"connect", "Connect"},
    {"File", "File"},
    {"Properties", "Properties"},
    {"Settings", "Settings"},
    {"Help", "Help"},
    {"About...", "About..."},
    {"Log view:", "Log view:"},
    {"Flow Rate", "Flow Rate"},
    {"Flow Velocity", "Flow Velocity"},
    {"Volume", "Volume"},
    {"Coefficient Kq", "Coefficient Kq"},
    {"\u0421oefficient Kf", "\u0421oefficient Kf"},
    {"DN Type", "DN Type"},
    {"Field Type", "Field Type"},
    {"Read All", "Read All"},
    {"Serial settings", "Serial settings"},
    {"Ok", "Ok"},
    {"Cancel", "Cancel"},
    {"On/Off", "On/Off"},
});

// The same keys in the same order as the English table; a key left out here would show up
// untranslated. "connect_port" is the action on a button, while "connect" and "disconnect" are
// worded as states.
const LanguageTable lang_dict_ru({
    {"port", "Порт"},
    {"baudrate", "Скорость"},
    {"address", "Адрес"},
    {"timeout", "Таймаут"},
    {"update", "Обновить"},
    {"connect_port", "Подключить"},
    {"exit", "Выход"},
    {"Exit", "Выход"},
    {"information", "Информация"},
    {"read", "Прочитать"},
    {"write", "Записать"},
    {"name sw", "Наименование ПО:"},
    {"version", "Версия ПО:"},
    {"serial#", "Серия:"},
    {"disconnect", "Отключено"},
    {"connect", "Подключено"},
    {"File", "Файл"},
    {"Properties", "Параметры"},
    {"Settings", "Настройки"},
    {"Help", "Помощь"},
    {"About...", "О программе..."},
    {"Log view:", "Журнал обмена:"},
    {"Flow Rate", "Объемный расход"},
    {"Flow Velocity", "Скорость потока"},
    {"Volume", "Накопленный объем"},
    {"Coefficient Kq", "Коэффициент Kq"},
    {"\u0421oefficient Kf", "Коэффициент Kf"},
    {"DN Type", "Условный диаметр"},
    {"Field Type", "Тип среды"},
    {"Read All", "Прочитать все"},
    {"Serial settings", "Настройки COM порта"},
    {"Ok", "\u041e\u041a"},
    {"Cancel", "Отмена"},
    {"On/Off", "Вкл/Выкл"},
});

// Points at the tables above rather than copying them, so a table chosen here is the same object
// as the named one.
const std::map<std::string, const LanguageTable*> lang_dicts = {
    {"en", &lang_dict_en},
    {"ru", &lang_dict_ru},
};

namespace {
// The pointer is set before any code runs, but the table's rows are built during static
// initialization, so lookups belong after that.
const LanguageTable* active = &lang_dict_ru;
}

// A reference kept across select_language() stays with the earlier table.
const LanguageTable& l() { return *active; }

// An unknown code changes nothing: "de" at start-up leaves Russian active.
void select_language(const std::string& code) {
  if (auto it = lang_dicts.find(code); it != lang_dicts.end()) active = it->second;
}

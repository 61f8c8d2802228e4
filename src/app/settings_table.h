#pragma once
// The per-user store's table: the key, type, range and default of each
// stored value, written once. The stored-values struct, the store's load()
// and the boxes that edit a stored value (the main window's address box, the
// Settings dialog's address and timeout boxes) take them from here. A new
// stored value is one row below and one entry in kAllKeys.

#include <array>
#include <cstdint>

#include "device/register_map.h"
#include "link/response_timeout.h"
#include "link/rs485_direction.h"

// How a stored value is checked when it is read back.
enum class SettingType {
  Switch,       // truth value
  Text,         // any text
  WholeNumber,  // whole number within [min, max]
  AsStored,     // taken as stored; checked by its user (the line framing, when the port opens)
};

// One stored value. T is the type of its default: bool, int or a text.
template <typename T>
struct Setting {
  const char* key;
  SettingType type;
  T defaultValue;
  int min = 0;          // WholeNumber only
  int max = 0;          // WholeNumber only
  bool secret = false;  // never echoed to the console
};

namespace setting {
inline constexpr Setting<bool> kLogviewmode{"-logviewmode-", SettingType::Switch, false};
inline constexpr Setting<const char*> kComport{"-comport-", SettingType::Text, ""};
// A number of the baud list, or a typed text.
inline constexpr Setting<const char*> kBaudRate{"-baudRate-", SettingType::Text, "19200"};
inline constexpr Setting<int> kMbaddress{"-mbaddress-", SettingType::WholeNumber, 1, 1, 99};
// The response timeout in whole seconds.
inline constexpr Setting<int> kMbtimeout{"-mbtimeout-", SettingType::WholeNumber,
                                         static_cast<int>(kDefaultResponseTimeout.count()), 1, 10};
// The line framing: 1 stop bit, 8 data bits, parity "N", no software flow control.
inline constexpr Setting<int> kSerstopbits{"-serstopbits-", SettingType::AsStored, 1};
inline constexpr Setting<int> kSerbytesize{"-serbytesize-", SettingType::AsStored, 8};
inline constexpr Setting<const char*> kSerparity{"-serparity-", SettingType::AsStored, "N"};
inline constexpr Setting<int> kSerxonxoff{"-serxonxoff-", SettingType::AsStored, 0};
// The meter's write-enable code, for a meter that expects another one than
// the built-in default. Read only: the program never writes it.
inline constexpr Setting<int> kWriteenable{
    "-writeenable-", SettingType::WholeNumber, PROGRAMM_WRITE_ENABLE, 0, 0xFFFF, true};

// The language of the windows, "ru" or "en"; written only when the operator
// chooses one, read at start-up.
inline constexpr Setting<const char*> kLanguage{"-language-", SettingType::Text, "ru"};

// The trend export's CSV style, as last chosen: the separator ("comma",
// "semicolon" or "tab"), then "decimal-comma" and "local-time" when chosen,
// separated by blanks. A text it cannot read gives the default.
inline constexpr Setting<const char*> kTrendcsv{"-trendcsv-", SettingType::Text, "comma"};
// How the port drives an RS-485 transceiver, by its name ("off", "kernel",
// "rts-up", "rts-down"); written only when the operator chooses one, read
// at start-up, in force from the next connection.
inline constexpr Setting<const char*> kRs485mode{"-rs485mode-", SettingType::Text,
                                                 rs485_mode_name(Rs485Mode::Off)};

// Every key of the table, for code that walks all of them.
inline constexpr std::array kAllKeys = {
    kLogviewmode.key, kComport.key,     kBaudRate.key,  kMbaddress.key,  kMbtimeout.key,
    kSerstopbits.key, kSerbytesize.key, kSerparity.key, kSerxonxoff.key, kWriteenable.key,
    kLanguage.key,    kTrendcsv.key,    kRs485mode.key,
};
}  // namespace setting

#pragma once
// The response timeout that a new Modbus master starts with, which is also
// the window's stored default (-mbtimeout-): five seconds, time enough for a
// slow meter or a gateway in between. The command line has its own, shorter
// default for scripts (cli/invocation.h).

#include <chrono>

inline constexpr std::chrono::seconds kDefaultResponseTimeout{5};

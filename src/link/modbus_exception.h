#pragma once
// The Modbus exception codes that an answer can carry and that libmodbus
// tells apart: 1 (illegal function) to 11 (gateway target failed to
// respond). Their meanings are worded by whoever shows them (the window's
// language tables); any other code is an answer that was not understood.

inline constexpr int kFirstExceptionCode = 1;
inline constexpr int kLastExceptionCode = 11;

constexpr bool known_exception_code(int code) {
  return code >= kFirstExceptionCode && code <= kLastExceptionCode;
}

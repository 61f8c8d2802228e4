// The per-user settings store as the operator may edit it by hand: whatever
// the file holds, loading it never fails and every value is within its
// documented range or its default.
//
// Input: a mode byte. Even: the rest is the whole store file. Odd: the next
// byte picks a key and the rest is that key's value in a "[General]" section,
// and then every other key must read as its default, and a value of plain
// digits or plain text must read as written (or as the default where the
// range refuses it).
//
// The store is a file in a private XDG_CONFIG_HOME made here, never the
// operator's; the console lines that the store prints for refused values go
// to /dev/null.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings_store.h"
#include "device/register_map.h"

namespace {

[[noreturn]] void fail(const std::string& what, const QByteArray& file) {
  std::fprintf(stderr, "fuzz_settings_store: %s; store:\n%s\n", what.c_str(), file.constData());
  std::abort();
}

std::string configHome;
QString storePath;

void remove_config_home() { QDir(QString::fromStdString(configHome)).removeRecursively(); }

constexpr const char* kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool all_of(const QByteArray& text, std::string_view allowed) {
  for (const char c : text)
    if (allowed.find(c) == std::string_view::npos) return false;
  return true;
}

// What a whole-number key must read as when it holds `value`: the number
// when the value is up to nine plain digits within [min, max], the default
// for other digits or a word; none (only the range is checked) for anything
// else, which the store may read either way (blanks, signs, quoting).
std::optional<int> expected_number(const QByteArray& value, int min, int max, int fallback) {
  if (value.isEmpty()) return std::nullopt;
  if (value.size() <= 9 && all_of(value, "0123456789")) {
    const int number = value.toInt();
    return number >= min && number <= max ? number : fallback;
  }
  if (all_of(value, kLetters)) return fallback;
  return std::nullopt;
}

void check_ranges(const SettingsValues& values, const QByteArray& file) {
  if (values.mbaddress < 1 || values.mbaddress > 99) fail("mbaddress out of range", file);
  if (values.mbtimeout < 1 || values.mbtimeout > 10) fail("mbtimeout out of range", file);
}

// One key written with `value`: it reads as `written` where that is known,
// and every other key reads as its default.
template <typename T>
void expect(const QString& which, const T& actual, const T& fallback, std::optional<T> written,
            const QString& key, const QByteArray& file) {
  if (which != key && actual != fallback) fail(which.toStdString() + " not at its default", file);
  if (which == key && written && actual != *written)
    fail(which.toStdString() + " not as written", file);
}

void check_one_key(const SettingsValues& values, const QString& key, const QByteArray& value,
                   const QByteArray& file) {
  const SettingsValues d;
  expect(setting::kMbaddress.key, values.mbaddress, d.mbaddress,
         expected_number(value, 1, 99, d.mbaddress), key, file);
  expect(setting::kMbtimeout.key, values.mbtimeout, d.mbtimeout,
         expected_number(value, 1, 10, d.mbtimeout), key, file);
  expect(setting::kWriteenable.key, static_cast<int>(values.writeenable),
         static_cast<int>(d.writeenable),
         expected_number(value, 0, 65535, static_cast<int>(d.writeenable)), key, file);
  // Plain words and paths, without the characters that the file format gives
  // a meaning to (quotes, commas, backslashes, '@', ';', blanks).
  const bool plainText =
      !value.isEmpty() && all_of(value, std::string(kLetters) + "0123456789/_.-");
  const std::optional<QString> text =
      plainText ? std::optional<QString>(QString::fromLatin1(value)) : std::nullopt;
  expect(setting::kComport.key, values.comport, d.comport, text, key, file);
  expect(setting::kBaudRate.key, values.baudRate, d.baudRate, text, key, file);
  std::optional<bool> truth;
  if (plainText) truth = d.logviewmode;
  const QByteArray word = value.toLower();
  if (word == "true" || word == "1") truth = true;
  if (word == "false" || word == "0") truth = false;
  expect(setting::kLogviewmode.key, values.logviewmode, d.logviewmode, truth, key, file);
  // Taken as stored: only the default is known.
  const std::optional<QVariant> unknown;
  expect(setting::kSerstopbits.key, values.serstopbits, d.serstopbits, unknown, key, file);
  expect(setting::kSerbytesize.key, values.serbytesize, d.serbytesize, unknown, key, file);
  expect(setting::kSerparity.key, values.serparity, d.serparity, unknown, key, file);
  expect(setting::kSerxonxoff.key, values.serxonxoff, d.serxonxoff, unknown, key, file);
}

// The text up to the first line end.
QByteArray first_line(const QByteArray& text) {
  qsizetype end = 0;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  return text.first(end);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_settings_store.XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("fuzz_settings_store: mkdtemp");
    std::abort();
  }
  // Qt ignores a relative XDG_CONFIG_HOME and would fall back to the
  // operator's own ~/.config.
  char* absolute = realpath(pattern.c_str(), nullptr);
  if (!absolute) {
    std::perror("fuzz_settings_store: realpath");
    std::abort();
  }
  configHome = absolute;
  std::free(absolute);
  std::atexit(remove_config_home);
  setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  storePath = open_settings_file()->fileName();
  if (!storePath.startsWith(QString::fromStdString(configHome))) {
    std::fprintf(stderr, "fuzz_settings_store: the store is not in %s\n", configHome.c_str());
    std::abort();
  }
  QDir().mkpath(QFileInfo(storePath).path());
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull >= 0) {
    ::dup2(devNull, STDOUT_FILENO);
    ::close(devNull);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool oneKey = data[0] & 1;
  const QString key = setting::kAllKeys[data[1] % setting::kAllKeys.size()];
  const QByteArray rest(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
  // A value of one line: the store's format ends a value at the line's end.
  const QByteArray value = first_line(rest);
  const QByteArray file = oneKey ? "[General]\n" + key.toLatin1() + "=" + value + "\n"
                                 : QByteArray(reinterpret_cast<const char*>(data + 1),
                                              static_cast<qsizetype>(size - 1));
  {
    QFile store(storePath);
    if (!store.open(QIODevice::WriteOnly | QIODevice::Truncate) || store.write(file) != file.size())
      fail("cannot write the store file", file);
  }
  // A new modification time for every input: Qt re-reads a store file only
  // when its size or modification time changed.
  static long tick = 0;
  const timespec times[2] = {{++tick, 0}, {tick, 0}};
  if (utimensat(AT_FDCWD, storePath.toLocal8Bit().constData(), times, 0) != 0)
    fail("cannot set the store file's time", file);

  const SettingsValues values = SettingsStore().load();
  check_ranges(values, file);
  if (oneKey) check_one_key(values, key, value, file);
  return 0;
}

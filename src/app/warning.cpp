/*
 * Writes each warning as one UTF-8 line to stderr, flushed at once.
 */
#include "app/warning.h"

#include <cstdio>

void warn(const QString& text) {
  const QByteArray line = "flowtool: warning: " + text.toUtf8() + "\n";
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
  std::fflush(stderr);
}

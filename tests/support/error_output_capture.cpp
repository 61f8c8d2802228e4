/*
 * Redirects file descriptor 2 to a temporary file from construction to destruction; lines() reads
 * that file through a handle of its own, so the write position stays untouched.
 */
#include "error_output_capture.h"

#include <unistd.h>

#include <QFile>
#include <cstdio>

ErrorOutputCapture::ErrorOutputCapture() {
  file_.open();
  // Text buffered earlier belongs to the old target, so it is flushed before the descriptor is
  // switched.
  std::fflush(stderr);
  savedStderr_ = ::dup(STDERR_FILENO);
  ::dup2(file_.handle(), STDERR_FILENO);
}

ErrorOutputCapture::~ErrorOutputCapture() {
  std::fflush(stderr);
  ::dup2(savedStderr_, STDERR_FILENO);
  ::close(savedStderr_);
}

QStringList ErrorOutputCapture::lines() {
  std::fflush(stderr);
  QFile reader(file_.fileName());
  if (!reader.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(reader.readAll());
  if (text.endsWith('\n')) text.chop(1);
  return text.isEmpty() ? QStringList() : text.split('\n');
}

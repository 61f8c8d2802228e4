/*
 * Opens the device briefly, without making it the controlling terminal, and copies its settings.
 */
#include "line_attributes.h"

#include <fcntl.h>
#include <unistd.h>

termios line_attributes(const std::string& path) {
  termios tios{};
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    ::tcgetattr(fd, &tios);
    ::close(fd);
  }
  return tios;
}

#include "link/port_list.h"

#include <QSerialPortInfo>

QStringList update_port() {
  QStringList names;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    names << info.systemLocation();
  return names;
}

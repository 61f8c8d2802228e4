#include "app/program_constants.h"

#include <QPixmap>

#include "program_icon_png.h"

QIcon program_icon() {
  QPixmap pixmap;
  pixmap.loadFromData(PROGRAMM_ICON_PNG, sizeof(PROGRAMM_ICON_PNG), "PNG");
  return QIcon(pixmap);
}

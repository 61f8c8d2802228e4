/*
 * Builds the window icon from raw RGBA pixels held in the program, through a temporary image.
 */
#include "app/program_constants.h"

#include <QImage>
#include <QPixmap>

#include "program_icon_pixels.h"

QIcon program_icon() {
  const QImage image(PROGRAMM_ICON_RGBA, PROGRAMM_ICON_RGBA_WIDTH, PROGRAMM_ICON_RGBA_HEIGHT,
                     QImage::Format_RGBA8888);
  return QIcon(QPixmap::fromImage(image));
}

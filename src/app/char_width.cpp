#include "app/char_width.h"

#include <QFontMetrics>
#include <QWidget>

int chars_width(const QWidget* widget, int chars) {
  // Sizes in characters are counted in widths of the digit zero, which fits
  // the Russian labels of 18 characters without cutting them.
  return widget->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars;
}

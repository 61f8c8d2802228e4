// Draws the program's icon (a flow gauge on a pipe) and writes it as a PNG:
//   make_icon OUTPUT [SIZE]
// SIZE is the width and height in pixels (16-1024, default 64). The artwork
// is drawn on a 64x64 grid and scaled, so every size is drawn afresh rather
// than resampled. The 64x64 PNG is committed and built into the program (run
// by hand when the artwork changes); the package's icon theme sizes are drawn
// at build time.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2 && argc != 3) return 2;
  constexpr int kGrid = 64;
  int size = kGrid;
  if (argc == 3) {
    bool ok = false;
    size = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    if (!ok || size < 16 || size > 1024) return 2;
  }
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(double(size) / kGrid, double(size) / kGrid);

  // The pipe.
  QLinearGradient pipe(0, 40, 0, 58);
  pipe.setColorAt(0, QColor(0x6d, 0x83, 0x96));
  pipe.setColorAt(0.5, QColor(0xc9, 0xd6, 0xe0));
  pipe.setColorAt(1, QColor(0x4a, 0x5b, 0x6a));
  p.setPen(Qt::NoPen);
  p.setBrush(pipe);
  p.drawRoundedRect(QRectF(2, 42, 60, 16), 3, 3);
  p.setBrush(QColor(0x3b, 0x4a, 0x57));
  p.drawRect(QRectF(8, 40, 4, 20));
  p.drawRect(QRectF(52, 40, 4, 20));

  // Flow arrow inside the pipe.
  p.setBrush(QColor(0x1e, 0x88, 0xe5));
  QPainterPath arrow;
  arrow.moveTo(18, 47);
  arrow.lineTo(38, 47);
  arrow.lineTo(38, 44);
  arrow.lineTo(46, 50);
  arrow.lineTo(38, 56);
  arrow.lineTo(38, 53);
  arrow.lineTo(18, 53);
  arrow.closeSubpath();
  p.drawPath(arrow);

  // The meter's dial on top of the pipe.
  p.setBrush(QColor(0x3b, 0x4a, 0x57));
  p.drawRect(QRectF(28, 34, 8, 8));
  p.setPen(QPen(QColor(0x26, 0x32, 0x38), 3));
  p.setBrush(QColor(0xfa, 0xfa, 0xf5));
  p.drawEllipse(QPointF(32, 20), 17, 17);
  p.setPen(QPen(QColor(0x26, 0x32, 0x38), 2));
  for (int i = 0; i <= 4; ++i) {
    p.save();
    p.translate(32, 20);
    p.rotate(-135 + i * 67.5);
    p.drawLine(QPointF(0, -14), QPointF(0, -10));
    p.restore();
  }
  p.setPen(QPen(QColor(0xe5, 0x39, 0x35), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(32, 20), QPointF(42, 12));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x26, 0x32, 0x38));
  p.drawEllipse(QPointF(32, 20), 2.5, 2.5);
  p.end();
  return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}

// Draws room.bmp, the picture the banner dialog previews its banner on: a
// plain meeting room (wall, window, table) of 320 x 240 pixels.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  QImage image(320, 240, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient wall(0, 0, 0, 160);
  wall.setColorAt(0, QColor(214, 206, 190));
  wall.setColorAt(1, QColor(186, 176, 160));
  p.fillRect(0, 0, 320, 160, wall);
  p.fillRect(0, 160, 320, 80, QColor(120, 96, 74));
  p.fillRect(40, 30, 100, 80, QColor(150, 190, 220));
  p.setPen(QPen(QColor(250, 250, 250), 4));
  p.drawRect(40, 30, 100, 80);
  p.drawLine(90, 30, 90, 110);
  p.fillRect(180, 40, 100, 70, QColor(60, 64, 70));
  p.setBrush(QColor(150, 112, 80));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(60, 150, 200, 50));
  p.end();
  return image.save(QString::fromLocal8Bit(argv[1]), "BMP") ? 0 : 1;
}

// Draws the annotation tool's pictures (32 x 32 button faces, normal and
// hover, the two cursors and the screenshot's OK and cancel) into a folder:
// the build runs it to fill images/ beside the executable.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using Paint = std::function<void(QPainter&)>;

bool Save(const QString& folder, const char* name, QImage image) {
  return image.save(folder + "/" + name, "PNG");
}

QImage Face(const Paint& paint, QColor ink, int w = 32, int h = 32) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  paint(p);
  return img;
}

void Fill(QPainter& p, const QPainterPath& path) {
  p.save();
  p.setBrush(p.pen().color());
  p.drawPath(path);
  p.restore();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);

  struct Button {
    const char* normal;
    const char* hover;
    Paint paint;
  };
  const Button buttons[] = {
      {"control.png", "control1.png",
       [](QPainter& p) {  // a pointer arrow
         QPainterPath a;
         a.moveTo(10, 6), a.lineTo(10, 25), a.lineTo(15, 20), a.lineTo(19, 27), a.lineTo(22, 25),
             a.lineTo(18, 19), a.lineTo(24, 18), a.closeSubpath();
         p.drawPath(a);
       }},
      {"pen.png", "pen1.png",
       [](QPainter& p) {
         p.drawLine(8, 24, 22, 10);
         p.drawLine(22, 10, 25, 13);
         p.drawLine(25, 13, 11, 27);
         p.drawLine(8, 24, 7, 28), p.drawLine(7, 28, 11, 27);
       }},
      {"rect.png", "rect1.png", [](QPainter& p) { p.drawRect(7, 9, 18, 14); }},
      {"line.png", "line1.png", [](QPainter& p) { p.drawLine(7, 25, 25, 7); }},
      {"round.png", "round1.png", [](QPainter& p) { p.drawEllipse(6, 9, 20, 14); }},
      {"arrow.png", "arrow1.png",
       [](QPainter& p) {
         p.drawLine(7, 25, 22, 10);
         QPainterPath h;
         h.moveTo(25, 7), h.lineTo(15, 10), h.lineTo(22, 17), h.closeSubpath();
         Fill(p, h);
       }},
      {"text.png", "text1.png",
       [](QPainter& p) {
         p.drawLine(8, 8, 24, 8);
         p.drawLine(16, 8, 16, 25);
         p.drawLine(12, 25, 20, 25);
       }},
      {"mosaic.png", "mosaic1.png",
       [](QPainter& p) {
         for (int y = 0; y < 3; ++y)
           for (int x = 0; x < 3; ++x)
             if ((x + y) % 2 == 0)
               p.fillRect(7 + 6 * x, 7 + 6 * y, 6, 6, p.pen().color());
             else
               p.drawRect(7 + 6 * x, 7 + 6 * y, 6, 6);
       }},
      {"erase.png", "erase1.png",
       [](QPainter& p) {
         QPainterPath e;
         e.moveTo(6, 20), e.lineTo(17, 9), e.lineTo(26, 18), e.lineTo(18, 26), e.lineTo(12, 26),
             e.closeSubpath();
         p.drawPath(e);
         p.drawLine(11, 15, 20, 24);
       }},
      {"linewidth.png", "linewidth1.png",
       [](QPainter& p) {
         const QColor c = p.pen().color();
         for (int i = 0; i < 3; ++i) p.fillRect(6, 8 + i * 6, 16, 1 + i, c);
       }},
      {"undo.png", "undo1.png",
       [](QPainter& p) {
         p.drawArc(QRectF(9, 9, 16, 14), 90 * 16, -200 * 16);
         QPainterPath h;
         h.moveTo(8, 9), h.lineTo(16, 5), h.lineTo(16, 13), h.closeSubpath();
         Fill(p, h);
       }},
      {"redo.png", "redo1.png",
       [](QPainter& p) {
         p.drawArc(QRectF(7, 9, 16, 14), 90 * 16, 200 * 16);
         QPainterPath h;
         h.moveTo(24, 9), h.lineTo(16, 5), h.lineTo(16, 13), h.closeSubpath();
         Fill(p, h);
       }},
      {"del.png", "del1.png",
       [](QPainter& p) {
         p.drawLine(8, 10, 24, 10);
         p.drawLine(13, 10, 13, 7), p.drawLine(13, 7, 19, 7), p.drawLine(19, 7, 19, 10);
         p.drawRect(10, 10, 12, 15);
         p.drawLine(14, 14, 14, 22), p.drawLine(18, 14, 18, 22);
       }},
      {"screenshots.png", "screenshots1.png",
       [](QPainter& p) {
         p.drawLine(10, 5, 10, 22), p.drawLine(10, 22, 27, 22);
         p.drawLine(5, 10, 22, 10), p.drawLine(22, 10, 22, 27);
       }},
      {"close.png", "close1.png",
       [](QPainter& p) {
         p.drawLine(9, 9, 23, 23);
         p.drawLine(23, 9, 9, 23);
       }},
  };
  bool ok = true;
  for (const Button& b : buttons) {
    ok &= Save(folder, b.normal, Face(b.paint, QColor(235, 235, 235)));
    ok &= Save(folder, b.hover, Face(b.paint, QColor(80, 170, 255)));
  }
  // The pen cursor's point is its bottom-left corner (0, 16); the eraser's
  // its top-left.
  ok &= Save(folder, "penCur.png",
             Face(
                 [](QPainter& p) {
                   p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
                   p.drawLine(1, 15, 13, 3);
                   p.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::RoundCap));
                   p.drawLine(1, 15, 13, 3);
                 },
                 Qt::black, 17, 17));
  ok &= Save(folder, "eraseCur.png",
             Face(
                 [](QPainter& p) {
                   p.setBrush(Qt::white);
                   p.setPen(QPen(Qt::black, 1));
                   p.drawRect(1, 1, 12, 12);
                 },
                 Qt::black, 16, 16));
  // The screenshot's buttons, 48 x 34 like the places left for them.
  const auto shotButton = [](QColor back, const Paint& mark) {
    QImage img(48, 34, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(0.5, 0.5, 47, 33), 5, 5);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    mark(p);
    return img;
  };
  ok &= Save(folder, "ok.png", shotButton(QColor(40, 160, 70), [](QPainter& p) {
               p.drawLine(15, 17, 21, 23);
               p.drawLine(21, 23, 33, 11);
             }));
  ok &= Save(folder, "cancel.png", shotButton(QColor(200, 50, 50), [](QPainter& p) {
               p.drawLine(17, 10, 31, 24);
               p.drawLine(31, 10, 17, 24);
             }));
  return ok ? 0 : 1;
}

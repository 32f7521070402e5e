#include "render/QtTextPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

namespace render {
namespace {

QFont fontFor(const TextStyle& style) {
  QFont font;
  const QString family = QString::fromStdString(style.family);
  if (family == QStringLiteral("黑体"))
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"), family});
  else
    font.setFamily(family);
  // A pixel size that need not be whole, as points on a 96 dpi picture.
  font.setPointSizeF(style.pixelSize * 72.0 / 96.0);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

}  // namespace

double QtTextPainter::MeasureWidth(std::string_view utf8, const TextStyle& style) {
  QImage probe(1, 1, QImage::Format_RGB32);
  probe.setDotsPerMeterX(3780);  // 96 dpi
  probe.setDotsPerMeterY(3780);
  QFontMetricsF metrics(fontFor(style), &probe);
  return metrics.boundingRect(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))).width();
}

void QtTextPainter::DrawText(const ImageView& image, std::string_view utf8, const TextStyle& style,
                             const RectF& layout) {
  if (!image.pixels || image.width <= 0 || image.height <= 0) return;
  QImage target(image.pixels, image.width, image.height, image.stride,
                image.format == PixelFormat::Bgr24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
  target.setDotsPerMeterX(3780);
  target.setDotsPerMeterY(3780);
  QPainter painter(&target);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(fontFor(style));
  painter.setPen(QColor::fromRgba(style.argb));
  Qt::Alignment align = Qt::AlignTop;
  align |= style.align == Align::Center ? Qt::AlignHCenter
           : style.align == Align::Far  ? Qt::AlignRight
                                        : Qt::AlignLeft;
  painter.drawText(QRectF(layout.x, layout.y, layout.width, layout.height), int(align) | Qt::TextSingleLine,
                   QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

}  // namespace render

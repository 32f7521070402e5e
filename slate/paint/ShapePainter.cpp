#include "slate/paint/ShapePainter.h"

#include <QPen>
#include <QPolygon>
#include <QRectF>
#include <QString>
#include <algorithm>

#include "kernel/CZqKernel_String.h"
#include "slate/model/CRoundRect.h"
#include "slate/model/CSelect.h"
#include "slate/model/CSlatePen.h"
#include "slate/model/CText.h"
#include "slate/paint/PointerPicture.h"
#include "slate/paint/SlateDragImage.h"

namespace slate::paint {
namespace {

// Shapes from other members carry any int32; Qt takes ints too, but the
// arithmetic of the frame and the widths is kept in range here.
int clampCoord(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, -(int64_t(1) << 24), int64_t(1) << 24));
}

// The outline through the centres of the half-open box's outer pixels, so
// that a one-pixel pen covers exactly the pixels of the box's edge.
QRectF pixelBox(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  const int l = clampCoord(left), t = clampCoord(top), r = clampCoord(right), b = clampCoord(bottom);
  return QRectF(l + 0.5, t + 0.5, std::max(0, r - l - 1), std::max(0, b - t - 1));
}
QRectF pixelBox(const Rect& r) { return pixelBox(r.left, r.top, r.right, r.bottom); }

QPoint toQt(Point p) { return QPoint(clampCoord(p.x), clampCoord(p.y)); }

void drawFrame(QPainter& p, const ShapeBody& b) {
  const Rect box = b.Box();
  const int64_t wx = std::clamp<int64_t>(b.pen.widthX, 0, 1000) / 2 + 2;
  const int64_t wy = std::clamp<int64_t>(b.pen.widthY, 0, 1000) / 2 + 2;
  QPen dotted(Qt::black, 1, Qt::DotLine);
  p.setPen(dotted);
  p.setBrush(Qt::NoBrush);
  p.drawRect(pixelBox(box.left - wx, box.top - wy, int64_t(box.right) + wx, int64_t(box.bottom) + wy));
}

void selectTools(QPainter& p, const ShapeBody& b) {
  const int width = std::clamp<int32_t>(b.pen.widthX, 0, 1000);
  QPen pen(FromColorRef(b.pen.colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  if (b.brush.style == kBrushHollow)
    p.setBrush(Qt::NoBrush);
  else
    p.setBrush(QBrush(FromColorRef(b.brush.colour)));
}

}  // namespace

QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void ShapePainter::Draw(QPainter& p, CDrawBase& shape) const {
  p.save();
  const ShapeBody& b = shape.Body();
  if (shape.Selected()) drawFrame(p, b);
  selectTools(p, b);
  switch (shape.ClassType()) {
    case kTypeLine:
      p.drawLine(toQt(b.start), toQt(b.end));
      break;
    case kTypeRectangle:
      p.drawRect(pixelBox(b.Box()));
      break;
    case kTypeRoundRect:
      p.drawRoundedRect(pixelBox(b.Box()), CRoundRect::kCorner / 2, CRoundRect::kCorner / 2);
      break;
    case kTypeEllipse:
      p.drawEllipse(pixelBox(b.Box()));
      break;
    case kTypePen: {
      auto& pen = static_cast<CSlatePen&>(shape);
      pen.ApplyPendingMove();
      if (pen.Points().size() < 2) break;
      QPolygon line;
      for (const Point& pt : pen.Points()) line << toQt(pt);
      p.drawPolyline(line);
      break;
    }
    case kTypeText: {
      auto& text = static_cast<const CText&>(shape);
      const QRect box(QPoint(clampCoord(b.start.x), clampCoord(b.start.y)),
                      QPoint(clampCoord(int64_t(b.end.x) - 1), clampCoord(int64_t(b.end.y) - 1)));
      p.setBackgroundMode(Qt::TransparentMode);
      p.setPen(FromColorRef(b.pen.colour));
      p.setClipRect(box, Qt::IntersectClip);
      const QString s = QString::fromStdString(CZqKernel_String::Ansi2UTF8Lossy(text.Text()));
      // Above 96 dpi an ampersand stays an ampersand, as the larger font's
      // drawing asks; Qt never reads one as a mnemonic here anyway.
      if (m_dpi > 96) {
        QFont font(QString::fromUtf8("微软雅黑"));
        font.setPixelSize(std::max(1, MulDiv(12, m_dpi, 96)));
        p.setFont(font);
      }
      p.drawText(box, Qt::AlignLeft | Qt::AlignTop, s);
      break;
    }
    default:
      break;
  }
  p.restore();
}

void ShapePainter::DrawSelect(QPainter& p, const CSelect& select) const {
  p.save();
  if (auto* image = dynamic_cast<const SlateDragImage*>(select.Image())) {
    p.drawImage(QPoint(clampCoord(select.DragPosition().x), clampCoord(select.DragPosition().y)),
                image->Transparent());
  } else if (!select.Image()) {
    const ShapeBody& b = select.Body();
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(pixelBox(b.Box()));
  }
  p.restore();
}

void ShapePainter::DrawPointer(QPainter& p, const CIterator& pointer) const {
  if (!pointer.Visible()) return;
  p.drawImage(QPoint(clampCoord(pointer.Rectangle().left), clampCoord(pointer.Rectangle().top)),
              PointerPicture(pointer.Dpi()));
}

void ShapePainter::PaintBoard(QPainter& p, SlateBoard& board) const {
  sys::MutexLock lock(board.Lock());
  for (auto& [id, shape] : board.Shapes())
    if (shape->Body().page == board.Page()) Draw(p, *shape);
  if (CDrawBase* tool = board.Tool(); tool && tool->Body().page == board.Page()) {
    if (auto* select = dynamic_cast<CSelect*>(tool))
      DrawSelect(p, *select);
    else
      Draw(p, *tool);
  }
  if (CIterator* pointer = board.Pointer()) DrawPointer(p, *pointer);
}

}  // namespace slate::paint

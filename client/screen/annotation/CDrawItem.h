// One shape the user drew on the annotation canvas: it draws itself, says
// which screen area it covers (the eraser's test) and whether a rectangle
// meets that area. Items live on the window thread only; the canvas and its
// history share them (std::shared_ptr), so each is freed exactly once, when
// the last of them lets it go.
#pragma once

#include <cstdint>

#include "client/screen/annotation/DrawRect.h"

class QPainter;

class CDrawItem {
 public:
  static constexpr uint32_t kDefaultColour = 0xFFFF0000;  // opaque red, ARGB

  explicit CDrawItem(uint32_t colour = kDefaultColour, int width = 2);
  virtual ~CDrawItem();
  CDrawItem(const CDrawItem&) = delete;
  CDrawItem& operator=(const CDrawItem&) = delete;

  virtual void Draw(QPainter& painter) const = 0;
  virtual DrawRect GetBounds() const = 0;
  bool Intersects(const DrawRect& r) const { return DrawRect::Meet(GetBounds(), r); }

  uint32_t Colour() const { return m_colour; }
  int Width() const { return m_width; }

  // Items alive in this process: how the tests see that each is freed once.
  static int LiveCount();

 protected:
  // The margin that bounds add around the geometry, so that an eraser that
  // only touches a thin line's edge still takes it.
  int Margin() const { return m_width + 1; }

  uint32_t m_colour;
  int m_width;
};

// A shape spanned by two corners given in either order (the rectangle, the
// ellipse): its bounds are that rectangle with the pen's margin.
class CCornerItem : public CDrawItem {
 public:
  using CDrawItem::CDrawItem;
  void SetCorners(int x1, int y1, int x2, int y2) { m_rect = DrawRect::Spanned(x1, y1, x2, y2); }
  DrawRect GetBounds() const override;

 protected:
  DrawRect m_rect;
};

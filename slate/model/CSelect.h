// The selection and eraser tool (brush style 0 and 1): a rubber band that
// marks shapes, or deletes them, and a region of the marked shapes that is
// dragged as a picture. Its record carries moves, recolourings and
// erasures; applying a received one is Deserialize. It is a tool object,
// never a stored shape, and its destruction clears every mark.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "slate/model/CDrawBase.h"

namespace slate {

class CSelect : public CDrawBase {
 public:
  explicit CSelect(SlateBoard* board) : CDrawBase(board, kTypeSelect) {}
  ~CSelect() override;

  SlateCursor GetCursor() const override;
  // A SelectionRecord, or no bytes when it would have no entries.
  Bytes Serialize(RecordForm form) override;
  // Applies a received SelectionRecord to the board.
  bool Deserialize(const uint8_t* data, std::size_t size) override;
  void OnLButtonDown(unsigned flags, int32_t x, int32_t y) override;
  void OnMouseMove(unsigned flags, int32_t x, int32_t y) override;
  void OnLButtonUp(unsigned flags, int32_t x, int32_t y) override;

  void MakeDragImage();

  bool IsEraser() const { return Body().brush.style == kBrushHollow; }
  bool HasRegion() const { return m_region.has_value(); }
  // The region's rectangles (half-open), in canvas coordinates.
  const std::vector<Rect>& Region() const;
  Rect RegionBox() const;
  bool RegionContains(Point p) const;
  Point DragPosition() const { return m_dragPosition; }
  DragImage* Image() const { return m_image.get(); }

 private:
  void DropRegion();

  Point m_dragPosition;
  std::unique_ptr<DragImage> m_image;
  std::optional<std::vector<Rect>> m_region;
};

}  // namespace slate

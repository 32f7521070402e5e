// The selection tool's drag image: the marked shapes drawn on white, shown
// with white as the transparent colour. The canvas makes it through
// MakeDragImage when the model asks for one.
#pragma once

#include <QImage>
#include <memory>
#include <vector>

#include "slate/model/SlateCanvas.h"

namespace slate::paint {

class SlateDragImage : public DragImage {
 public:
  explicit SlateDragImage(QImage picture);
  const QImage& Picture() const { return m_picture; }
  // The picture with every white pixel transparent.
  const QImage& Transparent() const { return m_transparent; }

 private:
  QImage m_picture;
  QImage m_transparent;
};

// The picture of `box` with the marked shapes (selection frames included)
// drawn shifted by (-box.left, -box.top); null for an empty or absurd box.
std::unique_ptr<DragImage> MakeDragImage(const Rect& box, const std::vector<CDrawBase*>& marked, int dpi);

}  // namespace slate::paint

// One 12-pixel block of the screen filled with the colour sampled at its
// centre; its bounds are the block itself, without margin.
#pragma once

#include "client/screen/annotation/CDrawItem.h"

class CMosaicItem final : public CDrawItem {
 public:
  CMosaicItem() : CDrawItem(kDefaultColour, 1) {}
  void SetBlock(const DrawRect& block, uint32_t colour) { m_block = block, m_blockColour = colour; }
  void Draw(QPainter& painter) const override;
  DrawRect GetBounds() const override { return m_block; }
  uint32_t BlockColour() const { return m_blockColour; }

 private:
  DrawRect m_block;
  uint32_t m_blockColour = 0xFF000000;
};

#include "client/screen/annotation/CDrawItem.h"

#include <atomic>

namespace {
std::atomic<int> g_live{0};
}  // namespace

CDrawItem::CDrawItem(uint32_t colour, int width) : m_colour(colour), m_width(width) {
  g_live.fetch_add(1, std::memory_order_relaxed);
}

CDrawItem::~CDrawItem() { g_live.fetch_sub(1, std::memory_order_relaxed); }

int CDrawItem::LiveCount() { return g_live.load(std::memory_order_relaxed); }

DrawRect CCornerItem::GetBounds() const {
  const int p = Margin();
  return {m_rect.left - p, m_rect.top - p, m_rect.right + p, m_rect.bottom + p};
}

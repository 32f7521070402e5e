#include "client/screen/annotation/AnnotationBoard.h"

#include <QPainter>
#include <algorithm>

#include "client/screen/annotation/CArrowItem.h"
#include "client/screen/annotation/CEllipseItem.h"
#include "client/screen/annotation/CLineItem.h"
#include "client/screen/annotation/CMosaicItem.h"
#include "client/screen/annotation/CPathItem.h"
#include "client/screen/annotation/CRectItem.h"
#include "client/screen/annotation/CTextItem.h"

AnnotationBoard::AnnotationBoard(Window window) : m_window(std::move(window)) {}

AnnotationBoard::~AnnotationBoard() = default;

void AnnotationBoard::SetSize(int width, int height) {
  m_width = std::max(0, width);
  m_height = std::max(0, height);
}

void AnnotationBoard::SetTool(int tool) {
  CommitText();
  m_tool = tool;
}

void AnnotationBoard::LeftPress(int x, int y) {
  m_drawing = true;
  m_pressX = x;
  m_pressY = y;
  if (m_window.raiseToolbar) m_window.raiseToolbar();
  switch (m_tool) {
    case kText:
      CommitText();
      m_textX = x;
      m_textY = y;
      m_textEntry = true;
      if (m_window.openTextBox) m_window.openTextBox(x, y);
      return;
    case kMosaic:
      CaptureMosaicSource();
      ApplyMosaic(x, y);
      return;
    case kEraser:
      m_eraseList.clear();
      ApplyEraser(x, y);
      return;
    case kPen: {
      auto path = std::make_shared<CPathItem>(m_colour, m_penWidth);
      path->AddPoint(x, y);
      m_current = std::move(path);
      break;
    }
    case kRectangle:
      m_current = std::make_shared<CRectItem>(m_colour, m_penWidth);
      break;
    case kLine:
      m_current = std::make_shared<CLineItem>(m_colour, m_penWidth);
      break;
    case kEllipse:
      m_current = std::make_shared<CEllipseItem>(m_colour, m_penWidth);
      break;
    case kArrow:
      m_current = std::make_shared<CArrowItem>(m_colour, m_penWidth);
      break;
    default:
      return;
  }
  Changed();
}

void AnnotationBoard::Move(int x, int y) {
  if (!m_drawing) return;
  switch (m_tool) {
    case kMosaic:
      ApplyMosaic(x, y);
      return;
    case kEraser:
      ApplyEraser(x, y);
      return;
    case kText:
      return;
    default:
      break;
  }
  if (!m_current) return;
  CDrawItem* item = m_current.get();
  switch (m_tool) {
    case kPen:
      static_cast<CPathItem*>(item)->AddPoint(x, y);
      break;
    case kRectangle:
    case kEllipse:
      static_cast<CCornerItem*>(item)->SetCorners(m_pressX, m_pressY, x, y);
      break;
    case kLine:
      static_cast<CLineItem*>(item)->SetEnds(m_pressX, m_pressY, x, y);
      break;
    case kArrow:
      static_cast<CArrowItem*>(item)->SetEnds(m_pressX, m_pressY, x, y);
      break;
    default:
      return;
  }
  Changed();
}

void AnnotationBoard::LeftRelease() {
  m_drawing = false;
  if (m_tool == kText || m_tool == kMosaic) return;
  if (m_tool == kEraser) {
    if (!m_eraseList.empty()) {
      m_history.PushErase(m_eraseList);
      m_eraseList.clear();
    }
    return;
  }
  if (!m_current) return;
  m_items.push_back(m_current);
  m_history.PushAdd(std::move(m_current));
  m_current.reset();
  Changed();
}

void AnnotationBoard::CommitText() {
  if (!m_textEntry) return;
  m_textEntry = false;
  std::string text = m_window.closeTextBox ? m_window.closeTextBox() : std::string();
  const auto blank = [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  text.erase(0, start);
  if (text.empty()) return;
  auto item = std::make_shared<CTextItem>(m_colour, 1);
  item->SetText(std::move(text), m_textX, m_textY, 20);
  m_items.push_back(item);
  m_history.PushAdd(std::move(item));
  Changed();
}

void AnnotationBoard::CaptureMosaicSource() {
  m_blocks.clear();
  m_blocksPerRow = 0;
  if (m_width <= 0 || m_height <= 0 || !m_window.grabScreen) return;
  const QImage copy = m_window.grabScreen(m_width, m_height);
  if (copy.isNull()) return;
  m_blocksPerRow = m_width / kBlockSize;
  const int rows = m_height / kBlockSize;
  m_blocks.reserve(static_cast<size_t>(m_blocksPerRow) * static_cast<size_t>(std::max(rows, 0)));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < m_blocksPerRow; ++c) {
      const int cx = c * kBlockSize + kBlockSize / 2, cy = r * kBlockSize + kBlockSize / 2;
      uint32_t colour = 0xFF000000;
      if (copy.valid(cx, cy)) colour = 0xFF000000 | (copy.pixel(cx, cy) & 0x00FFFFFF);
      m_blocks.push_back(
          {{c * kBlockSize, r * kBlockSize, c * kBlockSize + kBlockSize, r * kBlockSize + kBlockSize},
           colour,
           false});
    }
  }
}

void AnnotationBoard::ApplyMosaic(int x, int y) {
  if (m_blocksPerRow <= 0) return;
  bool added = false;
  const int row0 = y / kBlockSize, col0 = x / kBlockSize;
  for (int r = row0 - 1; r <= row0 + 1; ++r) {
    for (int c = col0 - 1; c <= col0 + 1; ++c) {
      if (r < 0 || c < 0 || c >= m_blocksPerRow) continue;
      const size_t index =
          static_cast<size_t>(r) * static_cast<size_t>(m_blocksPerRow) + static_cast<size_t>(c);
      if (index >= m_blocks.size() || m_blocks[index].used) continue;
      m_blocks[index].used = true;
      auto item = std::make_shared<CMosaicItem>();
      item->SetBlock(m_blocks[index].rect, m_blocks[index].colour);
      m_items.push_back(item);
      m_history.PushAdd(std::move(item));
      added = true;
    }
  }
  if (added) Changed();
}

void AnnotationBoard::ApplyEraser(int x, int y) {
  const DrawRect r = DrawRect::Spanned(m_pressX, m_pressY, x, y);
  if (r.Empty()) return;
  bool changed = false;
  std::vector<DrawItemPtr> kept;
  kept.reserve(m_items.size());
  for (DrawItemPtr& item : m_items) {
    if (item->Intersects(r)) {
      m_eraseList.push_back(std::move(item));
      changed = true;
    } else {
      kept.push_back(std::move(item));
    }
  }
  m_items = std::move(kept);
  if (changed) Changed();
}

void AnnotationBoard::RemoveFirst(std::vector<DrawItemPtr>& list, const DrawItemPtr& item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

void AnnotationBoard::Undo() {
  HistoryStep step;
  if (!m_history.Undo(step)) return;
  if (step.kind == HistoryStep::Add) {
    for (const DrawItemPtr& i : step.items) RemoveFirst(m_items, i);
  } else {
    m_items.insert(m_items.end(), step.items.begin(), step.items.end());
  }
  Changed();
}

void AnnotationBoard::Redo() {
  HistoryStep step;
  if (!m_history.Redo(step)) return;
  if (step.kind == HistoryStep::Add) {
    m_items.insert(m_items.end(), step.items.begin(), step.items.end());
  } else {
    for (const DrawItemPtr& i : step.items) RemoveFirst(m_items, i);
  }
  Changed();
}

void AnnotationBoard::ClearAll() {
  CommitText();
  m_items.clear();
  m_history.Clear();
  m_eraseList.clear();
  Changed();
}

void AnnotationBoard::Render(QImage& surface) const {
  if (surface.isNull()) return;
  surface.fill(Qt::transparent);
  QPainter painter(&surface);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (const DrawItemPtr& item : m_items) item->Draw(painter);
  if (m_current) m_current->Draw(painter);
}

#include "slate/model/SlateBoard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "slate/model/CCircle.h"
#include "slate/model/CLine.h"
#include "slate/model/CRectangle.h"
#include "slate/model/CRoundRect.h"
#include "slate/model/CSelect.h"
#include "slate/model/CSlatePen.h"
#include "slate/model/CText.h"

namespace slate {
namespace {

SlateCanvas& nullCanvas() {
  static SlateCanvas canvas;
  return canvas;
}

struct ToolRow {
  int command;
  int32_t type;
  uint32_t brushStyle;
};
constexpr ToolRow kTools[] = {
    {kToolLine, kTypeLine, kBrushSolid},
    {kToolPen, kTypePen, kBrushSolid},
    {kToolHollowRectangle, kTypeRectangle, kBrushHollow},
    {kToolFilledRectangle, kTypeRectangle, kBrushSolid},
    {kToolHollowRoundRect, kTypeRoundRect, kBrushHollow},
    {kToolFilledRoundRect, kTypeRoundRect, kBrushSolid},
    {kToolHollowEllipse, kTypeEllipse, kBrushHollow},
    {kToolFilledEllipse, kTypeEllipse, kBrushSolid},
    {kToolText, kTypeText, kBrushSolid},
    {kToolSelect, kTypeSelect, kBrushSolid},
    {kToolEraser, kTypeSelect, kBrushHollow},
};

}  // namespace

bool IdOrder::operator()(const std::string& a, const std::string& b) const {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;  // memcmp compares unsigned bytes
  return c < 0 || (c == 0 && a.size() < b.size());
}

SlateBoard::SlateBoard(RecordSink sink, SlateCanvas* canvas)
    : m_sink(std::move(sink)),
      m_canvas(canvas ? canvas : &nullCanvas()),
      m_statusText("请按右键菜单进行选择文档共享"),
      m_idCounter(std::random_device{}()) {
  SelectTool(kToolPen);
}

SlateBoard::~SlateBoard() {
  // The shapes' destructors reach for the canvas, which may already be
  // going away with the window.
  m_canvas = &nullCanvas();
  sys::MutexLock lock(m_lock);
  m_tool.reset();
  m_pointer.reset();
  m_shapes.clear();
}

void SlateBoard::SetSink(RecordSink sink) { m_sink = std::move(sink); }
void SlateBoard::SetCanvas(SlateCanvas* canvas) { m_canvas = canvas ? canvas : &nullCanvas(); }

int SlateBoard::Dpi() const {
  const int dpi = m_canvas->Dpi();
  return dpi > 0 ? dpi : 96;
}

std::unique_ptr<CDrawBase> SlateBoard::MakeShape(SlateBoard* board, int32_t type) {
  switch (type) {
    case kTypeLine:
      return std::make_unique<CLine>(board);
    case kTypePen:
      return std::make_unique<CSlatePen>(board);
    case kTypeRectangle:
      return std::make_unique<CRectangle>(board);
    case kTypeRoundRect:
      return std::make_unique<CRoundRect>(board);
    case kTypeEllipse:
      return std::make_unique<CCircle>(board);
    case kTypeText:
      return std::make_unique<CText>(board);
    case kTypeSelect:
      return std::make_unique<CSelect>(board);
    default:
      return nullptr;
  }
}

std::string SlateBoard::MakeId() {
  for (;;) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(m_idCounter++));
    std::string id = m_name + ":" + digits;
    if (!m_shapes.count(id)) return id;
  }
}

void SlateBoard::Send(Bytes record) {
  if (!record.empty()) m_outbox.push_back(std::move(record));
}

void SlateBoard::Flush() {
  std::vector<Bytes> out;
  {
    sys::MutexLock lock(m_lock);
    out.swap(m_outbox);
  }
  if (!m_sink) return;
  for (Bytes& r : out) m_sink(std::move(r));
}

void SlateBoard::ClearMarks() {
  for (auto& [id, shape] : m_shapes) {
    Rect none;
    shape->HitTest(none);
  }
  m_canvas->Repaint();
}

void SlateBoard::QueueRecord(CDrawBase& shape) { Send(shape.Serialize(RecordForm::Full)); }

void SlateBoard::ApplyLocked(const uint8_t* data, std::size_t size) {
  const void* nul = size ? std::memchr(data, 0, size) : nullptr;
  if (!nul) return;
  const std::size_t idLength = static_cast<const uint8_t*>(nul) - data;
  if (idLength == 0) {
    CSelect apply(this);  // its end clears every mark and repaints
    apply.Deserialize(data, size);
    return;
  }
  const std::string id(reinterpret_cast<const char*>(data), idLength);
  if (m_shapes.count(id)) return;
  const std::size_t after = idLength + 1;
  if (size - after < ShapeBody::kSize) return;
  const int32_t type = GetInt32(data + after + 4);
  if (type == kTypePointer) {
    PointerRecord p;
    if (!PointerRecord::Parse(data, size, p)) return;
    if (!m_pointer) m_pointer = std::make_unique<CIterator>(this, Dpi());
    m_pointer->SetFromRecord(p.visible, p.x, p.y);
  } else if (type >= kTypeLine && type <= kTypeText) {
    // A shape under the pointer's id would take every later pointer record
    // for a known shape and drop it.
    if (id == kPointerId) return;
    auto shape = MakeShape(this, type);
    if (!shape->Deserialize(data, size)) return;
    m_shapes.emplace(id, std::move(shape));
  } else {
    return;
  }
  m_canvas->Repaint();
}

void SlateBoard::ApplyRecord(const uint8_t* data, std::size_t size) {
  {
    sys::MutexLock lock(m_lock);
    ApplyLocked(data, size);
  }
  Flush();
}

void SlateBoard::ApplySlateData(const uint8_t* data, std::size_t size) {
  {
    sys::MutexLock lock(m_lock);
    for (const Bytes& r : SlateData::Split(data, size)) ApplyLocked(r.data(), r.size());
  }
  Flush();
}

Bytes SlateBoard::SlateDataLocked() {
  Bytes blob;
  for (auto& [id, shape] : m_shapes) SlateData::Append(blob, shape->Serialize(RecordForm::Full));
  return blob;
}

Bytes SlateBoard::SlateData() {
  sys::MutexLock lock(m_lock);
  return SlateDataLocked();
}

bool SlateBoard::WriteSlateData(uint8_t* buffer, std::size_t capacity, std::size_t& written) {
  sys::MutexLock lock(m_lock);
  written = 0;
  for (auto& [id, shape] : m_shapes) {
    const Bytes record = shape->Serialize(RecordForm::Full);
    if (capacity - written < 4 + record.size()) return false;
    PutInt32(buffer + written, static_cast<int32_t>(record.size()));
    std::memcpy(buffer + written + 4, record.data(), record.size());
    written += 4 + record.size();
  }
  return true;
}

void SlateBoard::Clear() {
  {
    sys::MutexLock lock(m_lock);
    m_shapes.clear();
  }
  m_canvas->Repaint();
}

std::size_t SlateBoard::LoadLocked(const uint8_t* data, std::size_t size) {
  std::size_t loaded = 0;
  for (const Bytes& r : SlateData::Split(data, size)) {
    const void* nul = std::memchr(r.data(), 0, r.size());
    if (!nul) continue;
    const std::size_t after = static_cast<const uint8_t*>(nul) - r.data() + 1;
    if (r.size() - after < ShapeBody::kSize) continue;
    const int32_t type = GetInt32(r.data() + after + 4);
    if (type < kTypeLine || type > kTypeText) continue;
    auto shape = MakeShape(this, type);
    shape->Deserialize(r.data(), r.size());  // a file's kind is not tested
    shape->SetId({});
    const std::string id = shape->GetId();
    QueueRecord(*shape);
    m_shapes.emplace(id, std::move(shape));
    ++loaded;
  }
  m_canvas->Repaint();
  return loaded;
}

std::size_t SlateBoard::LoadFileBytes(const uint8_t* data, std::size_t size) {
  std::size_t loaded;
  {
    sys::MutexLock lock(m_lock);
    loaded = LoadLocked(data, size);
  }
  Flush();
  return loaded;
}

int SlateBoard::LoadFile(const std::string& path, std::size_t* loaded) {
  Bytes bytes;
  const int rc = SlateFile::Read(path, bytes);
  if (rc != 0) return rc;
  const std::size_t n = LoadFileBytes(bytes.data(), bytes.size());
  if (loaded) *loaded = n;
  return 0;
}

int SlateBoard::SaveFile(const std::string& path) {
  Bytes blob;
  {
    sys::MutexLock lock(m_lock);
    blob = SlateDataLocked();
  }
  return SlateFile::Write(path, blob);
}

void SlateBoard::SetTool(std::unique_ptr<CDrawBase> tool) {
  // The old tool goes first: a selection tool's end clears the marks.
  m_tool.reset();
  m_tool = std::move(tool);
}

void SlateBoard::SelectTool(int command) {
  {
    sys::MutexLock lock(m_lock);
    m_activeTool = command;
    if (command == kToolPointer) {
      m_tool.reset();
      if (!m_pointer) m_pointer = std::make_unique<CIterator>(this, Dpi());
      m_pointer->Toggle();
      m_canvas->Repaint();
    } else {
      const ToolRow* row = nullptr;
      for (const ToolRow& r : kTools)
        if (r.command == command) row = &r;
      if (row) {
        m_pointer.reset();
        ShapeBody body;
        body.pen.widthX = body.pen.widthY = 1;
        if (m_tool) {
          const ShapeBody& old = m_tool->Body();
          body.pen = old.pen;
          body.brush = old.brush;
          body.page = old.page;
        }
        m_tool.reset();
        auto tool = MakeShape(this, row->type);
        body.type = tool->ClassType();
        body.brush.style = row->brushStyle;
        body.page = m_page;
        tool->Body() = body;
        SetTool(std::move(tool));
        m_canvas->Repaint();
      }
    }
  }
  Flush();
}

void SlateBoard::OnLButtonDown(unsigned flags, Point p) {
  {
    sys::MutexLock lock(m_lock);
    m_buttonDown = true;
    if (m_pointer) m_pointer->OnLButtonDown(flags, p.x, p.y);
    if (m_tool) m_tool->OnLButtonDown(flags, p.x, p.y);
  }
  Flush();
}

void SlateBoard::OnMouseMove(unsigned flags, Point p) {
  {
    sys::MutexLock lock(m_lock);
    if (m_pointer) {
      m_pointer->OnMouseMove(flags, p.x, p.y);
    } else if (m_tool && (m_buttonDown || m_tool->ClassType() == kTypeSelect)) {
      m_tool->OnMouseMove(flags, p.x, p.y);
    }
  }
  Flush();
}

void SlateBoard::OnLButtonUp(unsigned flags, Point p) {
  {
    sys::MutexLock lock(m_lock);
    if (!m_buttonDown) return;
    if (m_tool) m_tool->OnLButtonUp(flags, p.x, p.y);
    m_buttonDown = false;
    if (m_tool && m_tool->Committable()) {
      QueueRecord(*m_tool);
      if (m_tool->ClassType() != kTypeSelect) {
        const std::string id = m_tool->GetId();
        auto next = m_tool->Clone();
        m_shapes.emplace(id, std::move(m_tool));
        m_tool = std::move(next);
      }
    }
    if (m_pointer) m_pointer->OnLButtonUp(flags, p.x, p.y);
    m_canvas->Repaint();
  }
  Flush();
}

SlateCursor SlateBoard::GetCursor() const { return m_tool ? m_tool->GetCursor() : SlateCursor::Default; }

void SlateBoard::SetColour(uint32_t colour) {
  {
    sys::MutexLock lock(m_lock);
    if (m_tool) m_tool->Body().pen.colour = m_tool->Body().brush.colour = colour;
    for (auto& [id, shape] : m_shapes)
      if (shape->Selected()) shape->Body().pen.colour = shape->Body().brush.colour = colour;
    // Only a selection that exists has marks to send; asking a tool without
    // one for its record would run a rubber band at (0, 0), which for the
    // eraser deletes what lies there.
    auto* select = dynamic_cast<CSelect*>(m_tool.get());
    if (select && select->HasRegion()) QueueRecord(*select);
    m_canvas->Repaint();
  }
  Flush();
}

void SlateBoard::SetWidth(int32_t width) {
  {
    sys::MutexLock lock(m_lock);
    if (m_tool) m_tool->Body().pen.widthX = m_tool->Body().pen.widthY = width;
    for (auto& [id, shape] : m_shapes)
      if (shape->Selected()) shape->Body().pen.widthX = shape->Body().pen.widthY = width;
    auto* select = dynamic_cast<CSelect*>(m_tool.get());
    if (select && select->HasRegion()) QueueRecord(*select);
    m_canvas->Repaint();
  }
  Flush();
}

void SlateBoard::PageCommand(int command) {
  if (command < kPagePrevious || command > kPageLast) return;
  {
    sys::MutexLock lock(m_lock);
    if (command == kPagePrevious && m_page > 1) --m_page;
    if (command == kPageNext) ++m_page;
    m_canvas->Repaint();
    if (m_tool) m_tool->Body().page = m_page;
  }
  Flush();
}

void SlateBoard::SetName(std::string name) {
  sys::MutexLock lock(m_lock);
  m_name = std::move(name);
}

std::string SlateBoard::Name() const {
  sys::MutexLock lock(m_lock);
  return m_name;
}

void SlateBoard::SetStatusText(std::string text) {
  sys::MutexLock lock(m_lock);
  m_statusText = std::move(text);
}

std::string SlateBoard::StatusText() const {
  sys::MutexLock lock(m_lock);
  return m_statusText;
}

}  // namespace slate

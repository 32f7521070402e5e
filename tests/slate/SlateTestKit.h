// What the whiteboard model's tests share: a canvas that records what the
// shapes ask of it, a sink that keeps the outgoing records, and builders
// of records from their fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "slate/model/SlateBoard.h"

namespace slatetest {

using slate::Bytes;
using slate::Point;
using slate::Rect;
using slate::ShapeBody;

struct FakeCanvas : slate::SlateCanvas {
  int repaints = 0;
  Point scroll;
  Rect client{0, 0, 800, 600};
  int dpi = 96;
  std::string boxText;
  Rect boxRect;
  bool boxShown = false;
  slate::SlateCursor classCursor = slate::SlateCursor::Default;
  Point cursor;
  int dragImages = 0;
  Rect dragBox;
  std::size_t dragShapes = 0;

  void Repaint() override { ++repaints; }
  Point ScrollOffset() const override { return scroll; }
  Rect ClientRect() const override { return client; }
  int Dpi() const override { return dpi; }
  void PlaceTextBox(const Rect& r) override { boxRect = r; }
  void ShowTextBoxWithFocus() override { boxShown = true; }
  std::string TextBoxText() const override { return boxText; }
  void ClearTextBox() override { boxText.clear(); }
  void HideTextBox() override { boxShown = false; }
  Rect TextBoxRect() const override { return boxRect; }
  slate::SlateCursor ClassCursor() const override { return classCursor; }
  void SetClassCursor(slate::SlateCursor c) override { classCursor = c; }
  Point CursorPosition() const override { return cursor; }
  std::unique_ptr<slate::DragImage> MakeDragImage(const Rect& box,
                                                  const std::vector<slate::CDrawBase*>& marked) override {
    ++dragImages;
    dragBox = box;
    dragShapes = marked.size();
    return std::make_unique<slate::DragImage>();
  }
};

struct Outbox {
  std::vector<Bytes> records;
  slate::SlateBoard::RecordSink Sink() {
    return [this](Bytes b) { records.push_back(std::move(b)); };
  }
};

// A board with a recording canvas and sink.
struct TestBoard {
  FakeCanvas canvas;
  Outbox out;
  slate::SlateBoard board{out.Sink(), &canvas};
  explicit TestBoard(const std::string& name = "A", uint32_t firstId = 0x2A) {
    board.SetName(name);
    board.SetIdCounter(firstId);
  }
};

inline Bytes Hex(std::string_view text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline ShapeBody Body(int32_t type, Point start, Point end, int32_t width = 1, uint32_t colour = 0,
                      uint32_t brushStyle = slate::kBrushSolid, int32_t page = 1) {
  ShapeBody b;
  b.kind = slate::kKindShape;
  b.type = type;
  b.start = start;
  b.end = end;
  b.pen.widthX = b.pen.widthY = width;
  b.pen.colour = colour;
  b.brush.style = brushStyle;
  b.brush.colour = colour;
  b.page = page;
  return b;
}

inline Bytes Record(const std::string& id, const ShapeBody& body, const Bytes& trailer = {}) {
  Bytes out(id.begin(), id.end());
  out.push_back(0);
  const std::size_t at = out.size();
  out.resize(at + ShapeBody::kSize);
  body.Write(out.data() + at);
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

inline Bytes Points(std::initializer_list<Point> points) {
  Bytes out;
  for (Point p : points) {
    uint8_t b[8];
    slate::PutInt32(b, p.x);
    slate::PutInt32(b + 4, p.y);
    out.insert(out.end(), b, b + 8);
  }
  return out;
}

inline void Apply(slate::SlateBoard& board, const Bytes& record) {
  board.ApplyRecord(record.data(), record.size());
}

// Press, move and release with the left button, as the canvas passes them:
// the release carries no button flag.
inline void Drag(slate::SlateBoard& board, Point from, Point to, unsigned extra = 0) {
  board.OnLButtonDown(slate::kFlagLeft | extra, from);
  board.OnMouseMove(slate::kFlagLeft | extra, to);
  board.OnLButtonUp(extra, to);
}

inline slate::CDrawBase* Shape(slate::SlateBoard& board, const std::string& id) {
  auto it = board.Shapes().find(id);
  return it == board.Shapes().end() ? nullptr : it->second.get();
}

}  // namespace slatetest

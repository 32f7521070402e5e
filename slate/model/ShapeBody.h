// The 56-byte body every whiteboard shape carries on the wire and in files,
// the geometry the shapes share, and the little-endian codec of both. The
// struct is laid out exactly as the bytes, so a static_assert holds the
// size, but it is always read and written field by field: the wire is
// little-endian whatever the host is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace slate {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Half-open: right and bottom are outside.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
  bool Empty() const { return left >= right || top >= bottom; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Rect Normalized() const;
  Rect Intersected(const Rect& o) const;  // empty (all zero) when they do not meet
};

// Coordinates from other members are any int32; moving them wraps instead
// of overflowing, the same on every member.
inline int32_t AddWrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t SubWrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

struct LogPen {
  uint32_t style = 0;
  int32_t widthX = 0;
  int32_t widthY = 0;
  uint32_t colour = 0;  // red in the low byte, then green, then blue
};

struct LogBrush {
  uint32_t style = 0;  // 0 solid, 1 hollow
  uint32_t colour = 0;
  uint32_t hatch = 0;
};

enum ShapeType : int32_t {
  kTypeLine = 1,
  kTypePen = 2,
  kTypeRectangle = 3,
  kTypeRoundRect = 4,
  kTypeEllipse = 5,
  kTypeText = 6,
  kTypeSelect = 7,
  kTypePointer = 8,
};

constexpr int32_t kKindShape = 2;
constexpr uint32_t kBrushSolid = 0;
constexpr uint32_t kBrushHollow = 1;
constexpr uint32_t kColourBlue = 0x00FF0000;

// Mouse key flags as the canvas hands them on.
constexpr unsigned kFlagLeft = 1;
constexpr unsigned kFlagShift = 4;

struct ShapeBody {
  int32_t kind = 0;
  int32_t type = 0;
  Point start;
  Point end;
  LogPen pen;
  LogBrush brush;
  int32_t page = 0;

  static constexpr std::size_t kSize = 56;
  void Write(uint8_t* out) const;            // kSize bytes
  static ShapeBody Read(const uint8_t* in);  // kSize bytes
  Rect Box() const;                          // the normalised box of start and end
};
static_assert(sizeof(ShapeBody) == ShapeBody::kSize, "the body is 56 bytes without gaps");

void PutInt32(uint8_t* out, int32_t v);
int32_t GetInt32(const uint8_t* in);

// The pointer's id "指示器" as the six code page 936 bytes.
inline constexpr std::string_view kPointerId{"\xD6\xB8\xCA\xBE\xC6\xF7", 6};

}  // namespace slate

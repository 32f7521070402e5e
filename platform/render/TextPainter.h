// Text on pictures in memory (captions on video, the banner on the camera
// picture): core code describes the text, a painter implemented with the
// toolkit draws it. Painters may be called from any thread, each call on a
// picture of the caller's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace render {

enum class PixelFormat { Bgr24, Bgrx32 };

struct ImageView {
  uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  PixelFormat format = PixelFormat::Bgr24;
};

enum class Align { Near, Center, Far };

struct TextStyle {
  std::string family = "黑体";
  double pixelSize = 12;
  uint32_t argb = 0xFFFF0000;
  Align align = Align::Near;
};

struct RectF {
  double x = 0, y = 0, width = 0, height = 0;
};

class TextPainter {
 public:
  virtual ~TextPainter() = default;
  // Width of the text's bounding box, in pixels.
  virtual double MeasureWidth(std::string_view utf8, const TextStyle& style) = 0;
  // Draws the text anti-aliased inside `layout`, from its top, placed across
  // it by the style's alignment; what falls outside the picture is clipped.
  virtual void DrawText(const ImageView& image, std::string_view utf8, const TextStyle& style,
                        const RectF& layout) = 0;
};

}  // namespace render

// The text painter over QPainter on a QImage that wraps the caller's
// picture in place (BGR24 as Format_BGR888, BGRX as Format_RGB32). The
// family "黑体" is drawn with WenQuanYi Micro Hei. Needs a QGuiApplication.
#pragma once

#include "render/TextPainter.h"

namespace render {

class QtTextPainter : public TextPainter {
 public:
  double MeasureWidth(std::string_view utf8, const TextStyle& style) override;
  void DrawText(const ImageView& image, std::string_view utf8, const TextStyle& style,
                const RectF& layout) override;
};

}  // namespace render

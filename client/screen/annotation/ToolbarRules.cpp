#include "client/screen/annotation/ToolbarRules.h"

#include <cstdlib>

namespace toolbar {

const ButtonFace& Face(int button) {
  static const ButtonFace kFaces[kButtonCount] = {
      {"control.png", "control1.png", "鼠标穿透"},
      {"pen.png", "pen1.png", "画笔"},
      {"rect.png", "rect1.png", "矩形"},
      {"line.png", "line1.png", "直线"},
      {"round.png", "round1.png", "椭圆"},
      {"arrow.png", "arrow1.png", "箭头"},
      {"text.png", "text1.png", "文字"},
      {"mosaic.png", "mosaic1.png", "马赛克"},
      {"erase.png", "erase1.png", "橡皮擦"},
      {"linewidth.png", "linewidth1.png", "线宽"},
      {nullptr, nullptr, "颜色"},
      {"undo.png", "undo1.png", "撤销"},
      {"redo.png", "redo1.png", "重做"},
      {"del.png", "del1.png", "清空"},
      {"screenshots.png", "screenshots1.png", "截图"},
      {"close.png", "close1.png", "关闭"},
  };
  static const ButtonFace kNone{nullptr, nullptr, ""};
  return button >= 0 && button < kButtonCount ? kFaces[button] : kNone;
}

std::vector<DrawRect> LayoutButtons(int width, int height) {
  const int w = width / kButtonCount;
  std::vector<DrawRect> rects;
  for (int i = 0; i < kButtonCount; ++i) rects.push_back({i * w, 0, i * w + w, height});
  return rects;
}

int HitButton(const std::vector<DrawRect>& buttons, int x, int y) {
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].Contains(x, y)) return static_cast<int>(i);
  return -1;
}

std::optional<DrawRect> HiddenRect(const DrawRect& w, const DrawRect& m) {
  const int width = w.Width(), height = w.Height();
  if (std::abs(w.left - m.left) <= kSnapDistance) {
    const int left = m.left + kVisibleStrip - width;
    return DrawRect{left, w.top, left + width, w.bottom};
  }
  if (std::abs(w.right - m.right) <= kSnapDistance) {
    const int left = m.right - kVisibleStrip;
    return DrawRect{left, w.top, left + width, w.bottom};
  }
  if (std::abs(w.top - m.top) <= kSnapDistance) {
    const int top = m.top + kVisibleStrip - height;
    return DrawRect{w.left, top, w.right, top + height};
  }
  if (std::abs(w.bottom - m.bottom) <= kSnapDistance) {
    const int top = m.bottom - kVisibleStrip;
    return DrawRect{w.left, top, w.right, top + height};
  }
  return std::nullopt;
}

Point TipPosition(const DrawRect& button, int tipWidth, const DrawRect& monitor) {
  Point p{button.left + (button.Width() - tipWidth) / 2, button.top - 32};
  if (p.y < 0) p.y = button.bottom + 4;
  if (p.x + tipWidth > monitor.right) p.x = monitor.right - tipWidth;
  if (p.x < monitor.left) p.x = monitor.left;
  if (p.y + kTipHeight > monitor.bottom) p.y = monitor.bottom - kTipHeight;
  return p;
}

std::string WidthText(int width) { return "细线 " + std::to_string(width) + "px"; }

}  // namespace toolbar

// The screenshot overlay's rules apart from its window: where the OK and
// cancel buttons go beside a selection, and the name of the saved picture.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "client/screen/annotation/DrawRect.h"

namespace shots {

struct Buttons {
  DrawRect ok, cancel;
};

// Buttons as wide as the wider picture (48 without one) and as tall as the
// tallest (at least 34), ending at the selection's right edge, cancel on the
// left, under the selection, or above it when the screen ends first.
Buttons LayoutButtons(const DrawRect& selection, int okWidth, int okHeight, int cancelWidth, int cancelHeight,
                      int screenHeight);

// "%Y-%m-%d_%H%M%S.jpg" in `folder`; when that name is taken (a second shot
// in the same second), "_2", "_3" ... before the extension.
std::string PictureName(const std::string& folder, const std::tm& local, int attempt);

// A selection counts once both sides reach 4 pixels.
inline bool Selected(const DrawRect& s) { return s.Width() >= 4 && s.Height() >= 4; }

}  // namespace shots

#include "client/screen/annotation/ShotRules.h"

#include <algorithm>

namespace shots {

Buttons LayoutButtons(const DrawRect& s, int okWidth, int okHeight, int cancelWidth, int cancelHeight,
                      int screenHeight) {
  const int w = std::max(okWidth > 0 ? okWidth : 48, cancelWidth);
  const int h = std::max({34, okHeight, cancelHeight});
  int y = s.bottom + 2;
  if (screenHeight < y + h) y = s.top - h - 2;
  const int x = s.right - 2 * w - 4;
  return {{x + w + 4, y, s.right, y + h}, {x, y, x + w, y + h}};
}

std::string PictureName(const std::string& folder, const std::tm& local, int attempt) {
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H%M%S", &local);
  std::string name = folder + "/" + stamp;
  if (attempt > 1) name += "_" + std::to_string(attempt);
  return name + ".jpg";
}

}  // namespace shots

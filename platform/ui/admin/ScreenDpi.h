// The screen's vertical dots per inch as the administration windows scale
// their widths and font heights by it: read once from the primary screen,
// never below 96, sizes given at 96 DPI and rounded to the nearest pixel.
#pragma once

namespace adminui {

struct ScreenDpi {
  int dpi = 96;
  int Scaled(int pixels) const { return (pixels * dpi + 48) / 96; }
  // The primary screen's (96 without one).
  static ScreenDpi Read();
};

}  // namespace adminui

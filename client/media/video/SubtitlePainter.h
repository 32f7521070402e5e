// What the camera picture's overlay asks of real-time speech recognition:
// the recognised speech painted as the subtitle on the picture that is
// about to be encoded. Called on the video send thread, only while the
// banner is shown; the painter decides whether a recogniser runs.
#pragma once

#include "render/TextPainter.h"

class SubtitlePainter {
 public:
  virtual ~SubtitlePainter() = default;
  virtual void DrawSubtitle(const render::ImageView& picture, render::TextPainter& painter) = 0;
};

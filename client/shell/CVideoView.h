// A docked pane for one remote video: its client window is a video window
// (black until a picture comes), without a toolbar.
#pragma once

#include "client/shell/CPaneView.h"

namespace render {
class VideoWidget;
}

class CVideoView : public CPaneView {
 public:
  explicit CVideoView(QWidget* parent = nullptr);
  render::VideoWidget* Picture() const;
};

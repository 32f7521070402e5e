// The docked pane of the own camera: its video window (the local preview)
// under toolbar 130 of the pan-tilt-zoom head, which starts hidden. The six
// buttons share one toggle: the first click on any starts its movement,
// the next click on any sends that button's stop.
#pragma once

#include <functional>

#include "client/shell/CPaneView.h"

namespace render {
class VideoWidget;
}

class CLocalVideoView : public CPaneView {
 public:
  // The camera head's driver (the serial port's protocol); the view only
  // says which movement starts or stops.
  class Ptz {
   public:
    virtual ~Ptz() = default;
    // 1 up, 2 down, 3 left, 4 right, 8 zoom out, 9 zoom in.
    virtual void Command(int command, bool start) = 0;
  };

  explicit CLocalVideoView(QWidget* parent = nullptr);
  render::VideoWidget* Picture() const;
  void SetPtz(Ptz* ptz) { m_ptz = ptz; }
  void ShowPtzBar(bool show);
  bool IsPtzBarShown() const { return m_ptzBarShown; }
  bool MovementToggle() const { return m_movement; }

  struct Button {
    int id, command;
    const char* tip;
  };
  static const Button kButtons[6];

 private:
  void press(int command);

  Ptz* m_ptz = nullptr;
  QToolBar* m_bar = nullptr;
  bool m_ptzBarShown = false;
  bool m_movement = false;
};

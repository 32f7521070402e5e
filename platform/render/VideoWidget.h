// A video window: a widget whose surface takes pictures from any thread
// into a one-picture mailbox and asks for a repaint with a queued update.
// The presenting thread scales each picture to the widget's size as it
// copies it in (renderers that can are asked for pictures at that size),
// so that the window thread only copies the latest picture onto the
// screen. Pictures between two repaints are dropped. The surface outlives
// the widget safely: once the widget is gone it reports so and refuses
// pictures.
#pragma once

#include <QWidget>
#include <memory>

#include "render/VideoSurface.h"

namespace render {

class VideoWidget : public QWidget {
 public:
  explicit VideoWidget(QWidget* parent = nullptr);
  ~VideoWidget() override;

  // The surface to give a renderer.
  std::shared_ptr<VideoSurface> Surface() const { return m_surface; }
  // Pictures shown so far (painted on the window thread).
  int PaintedFrames() const;
  // Window thread: the picture dropped, the window black until the next.
  void Clear();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class Mailbox;
  std::shared_ptr<Mailbox> m_state;
  std::shared_ptr<VideoSurface> m_surface;
  int m_painted = 0;
};

}  // namespace render

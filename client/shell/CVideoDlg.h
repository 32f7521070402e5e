// The video view's window dialog: the 25 video windows of the split layouts
// (named by their control ids, slot 0 "-1"), and the frame control 1022,
// which every layout hides. It paints black between the windows; where the
// windows go is the video view's, which one shows whom the main window's.
// A resize lays the windows out again (also on a second monitor, where the
// dialog is a window of its own).
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "client/protocol/VideoLayout.h"

namespace render {
class VideoWidget;
}

class CVideoDlg : public QWidget {
 public:
  explicit CVideoDlg(QWidget* parent = nullptr);

  render::VideoWidget* Window(int slot) const;
  // The window of a control id; null for an id that is none.
  QWidget* Control(int id) const;
  void SetResizeHandler(std::function<void()> handler) { m_onResize = std::move(handler); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::array<render::VideoWidget*, videolayout::kVideoViewWindows> m_windows{};
  QWidget* m_frame = nullptr;
  std::function<void()> m_onResize;
};

// The video view's window dialog: the 25 video windows of the split layouts
// (named by their control ids, slot 0 "-1"), and the frame control 1022,
// which every layout hides. It paints black between the panes, draws each
// laid-out pane's border and, below its picture, a caption strip with the
// pane's number and the member it shows ("无视频" when it shows no one).
// Where the panes go is the video view's, which one shows whom the main
// window's. A resize lays the windows out again (also on a second monitor,
// where the dialog is a window of its own).
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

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

  // The border and the caption strip of every pane, in pixels.
  static constexpr int kBorder = 2;
  static constexpr int kCaptionHeight = 20;
  static constexpr char kEmptyPane[] = "无视频";
  // Where a pane's picture goes inside the pane: within its border, above
  // its caption strip (empty for a pane too small for either).
  static QRect PictureRect(const QRect& pane);
  // The panes laid out now, slot order (the video view's).
  void SetPanes(std::vector<QRect> panes);
  const std::vector<QRect>& Panes() const { return m_panes; }
  // Whom the window of a slot shows (empty: no one); the main window's.
  void SetCaptionSource(std::function<std::string(int slot)> source) { m_captionSource = std::move(source); }
  // The caption the pane of `slot` shows: its number and the member, or
  // its number and the empty mark.
  QString Caption(int slot) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::array<render::VideoWidget*, videolayout::kVideoViewWindows> m_windows{};
  QWidget* m_frame = nullptr;
  std::function<void()> m_onResize;
  std::function<std::string(int)> m_captionSource;
  std::vector<QRect> m_panes;
};

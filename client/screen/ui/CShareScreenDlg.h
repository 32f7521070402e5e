// The viewer of a shared screen, inside the screen-share view: the
// decoder's picture drawn over its area (its size is the picture's at the
// view's zoom, or the view's at fit), the sharer's camera as a
// picture-in-picture square in its lower right corner, and its context
// menu. While the member whose screen it shows granted this user remote
// control, mouse and keys over it go to that member as remote-input texts.
//
// Threads: the window thread only; the screen decoder presents its
// pictures to Picture()'s surface from its own thread.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "client/protocol/RemoteInputEvent.h"

class CVideoConferenceScreenShareView;
class QMenu;
class ScreenShareFrame;
namespace render {
class VideoWidget;
}

class CShareScreenDlg : public QWidget {
 public:
  // The context menu's commands.
  static constexpr int kFit = 29012, kFullSize = 29013, kPip = 29014, kScreenVideoLayout = 29015,
                       kDefaultScreenLayout = 29016, kWindowLayout = 29017, kFullScreen = 29018;
  static constexpr int kScreenVideoModel = 114, kDefaultScreenModel = 111;

  CShareScreenDlg(CVideoConferenceScreenShareView& view, ScreenShareFrame& frame, QWidget* parent);
  ~CShareScreenDlg() override;

  // Where the screen decoder draws.
  render::VideoWidget* Picture() const { return m_picture; }
  // Where the sharer's camera is drawn.
  render::VideoWidget* PipWindow() const { return m_pip; }

  // The member whose pictures are shown (empty: none); the member who
  // granted this user control (empty: none); whose camera the
  // picture-in-picture shows.
  void SetDisplayedUser(std::string name) { m_displayedUser = std::move(name); }
  const std::string& DisplayedUser() const { return m_displayedUser; }
  void SetControlledUser(std::string name) { m_controlledUser = std::move(name); }
  const std::string& ControlledUser() const { return m_controlledUser; }
  void SetPipUser(std::string name) { m_pipUser = std::move(name); }

  void ShowPipVideo();
  void HidePipVideo();
  bool PipShown() const { return m_pipShown; }
  // The picture-in-picture square placed in the lower right corner.
  void PlacePip();

  // Rebuilt at each right click with the gate closed; shown at `global`.
  QMenu* OpenContextMenu(const QPoint& global);
  const std::vector<std::string>& MenuTexts() const { return m_menuTexts; }
  void OnMenuCommand(int id);

  // A key over the view or the viewer (each key once).
  void KeyEvent(QKeyEvent* event, bool down);
  // The point of the shared picture under a point of the viewer.
  QPoint RemotePoint(const QPoint& local) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool gateOpen() const { return !m_displayedUser.empty() && m_displayedUser == m_controlledUser; }
  void sendMouse(remoteinput::Mouse kind, QMouseEvent* event);
  void send(const std::string& text);

  CVideoConferenceScreenShareView& m_view;
  ScreenShareFrame& m_frame;
  render::VideoWidget* m_picture;
  render::VideoWidget* m_pip;
  QMenu* m_menu;
  std::vector<std::string> m_menuTexts;
  std::string m_displayedUser, m_controlledUser, m_pipUser;
  bool m_pipShown = false;
};

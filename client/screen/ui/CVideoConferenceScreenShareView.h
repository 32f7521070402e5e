// The "屏幕共享" tab: the viewer of a shared screen (CShareScreenDlg) in a
// scrolling area, sized by the zoom (a factor of the remote screen's size,
// or fit to the area), full screen on request, and a toolbar for the
// sharing source, remote control, the window layout, the annotation tool,
// full screen, the zoom and the sharing state. Keys over the view go to the
// viewer, which sends them while this user controls the shown desktop.
//
// Threads: the window thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QWidget>
#include <string>
#include <vector>

class CShareScreenDlg;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class ScreenShareFrame;

class CVideoConferenceScreenShareView : public QWidget {
 public:
  // Toolbar commands and controls.
  static constexpr int kSourceSettings = 33049, kRemoteControl = 33050, kWindowLayout = 33051,
                       kFullScreenButton = 33052, kScreenTool = 33053, kRequestScreenShare = 34088,
                       kZoomCombo = 39012, kStateEdit = 39016;
  // The view's context menu.
  static constexpr int kMenuSource = 19313, kMenuScreenVideo = 19314, kMenuDefaultScreen = 19315;

  explicit CVideoConferenceScreenShareView(ScreenShareFrame& frame, QWidget* parent = nullptr);
  ~CVideoConferenceScreenShareView() override;

  CShareScreenDlg* Viewer() const { return m_viewer; }
  QAbstractScrollArea* Area() const;
  QToolBar* ToolBar() const { return m_toolbar; }
  QComboBox* ZoomCombo() const { return m_zoom; }
  QPushButton* Button(int id) const;
  QLineEdit* StateEdit() const { return m_state; }

  // --- The frame's screen view.
  // A shared screen's size (the viewer is shown) and its scroll size.
  void ShowScreen(QSize screen, QSize scroll);
  // Scrolled back to the top left corner.
  void ResetScroll();
  // The sharing state as the toolbar shows it; `stopped` hides the viewer.
  void SetCaption(const std::string& text, bool own, bool stopped);
  // The screen stream ended: full screen left, the viewer emptied and hidden.
  void ResetViewer();
  // Remote control of `sharer` granted (empty: it ended).
  void RemoteControlGranted(const std::string& sharer);

  // --- Zoom and geometry (also the viewer's).
  double Zoom() const { return m_zoomFactor; }
  QSize RemoteSize() const { return m_remote; }
  void SetRemoteSize(QSize size) { m_remote = size; }
  // The combo's item chosen (0 fit, 1 100%, ...), as if the user chose it.
  void SetZoomItem(int index);
  // The combo's selection read into the zoom; the viewer laid out again.
  void OnZoomChange();
  void OnFullScreen();
  // The size the scrolling area scrolls over.
  QSize ScrollSize() const { return m_scrollSize; }
  // The primary screen's size and the scrolling area's.
  QSize ScreenSize() const;
  QSize WindowSize() const;
  void SetScreenSizeForTesting(QSize size) { m_screenOverride = size; }

  // The view's context menu (19313-19315), shown at `global`; null over a
  // small video window.
  QMenu* OpenContextMenu(const QPoint& global);
  const std::vector<std::string>& MenuTexts() const { return m_menuTexts; }
  void OnScreenMenuCommand(int id);
  void RunCommand(int id);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class ScrollArea;
  friend class ScrollArea;
  void layOut(bool synthetic);
  void placeFullScreen();
  void placeViewer(const QRect& rect);
  void setScrollSize(QSize size);
  void scrolled();
  void onScreenTool();
  void onRemoteControlButton();

  ScreenShareFrame& m_frame;
  QToolBar* m_toolbar;
  ScrollArea* m_area;
  CShareScreenDlg* m_viewer;
  QComboBox* m_zoom;
  QLineEdit* m_state;
  std::vector<QPushButton*> m_buttons;
  QMenu* m_menu;
  std::vector<std::string> m_menuTexts;
  double m_zoomFactor = 0;
  QSize m_remote{1024, 768};
  QSize m_scrollSize{1024, 768};
  QSize m_screenOverride;
  QPoint m_viewerBase;  // where the viewer is at scroll offset 0
  bool m_fullScreenPlaced = false;
};

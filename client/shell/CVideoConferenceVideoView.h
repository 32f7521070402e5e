// The "video" tab: toolbar 301 over the window dialog, whose 25 video
// windows it arranges for 0, 1, 2, 4, 6, 8, 9, 12, 16 or 25 panes. It only
// places, shows and hides the windows; the main window decides who is
// shown where and runs the toolbar's commands.
#pragma once

#include <functional>

#include "client/protocol/VideoLayout.h"
#include "client/shell/CVideoConferenceView.h"

class CVideoDlg;
class QToolBar;

class CVideoConferenceVideoView : public CVideoConferenceView {
 public:
  explicit CVideoConferenceVideoView(QWidget* parent = nullptr);

  // A layout request: the pane count it names when it is one, and the
  // layout applied; nothing when it is the current count. True when the
  // layout was applied.
  bool RequestLayout(int panes);
  // Places the windows for the current count over the dialog's area.
  void ApplyLayout();
  int PaneCount() const { return m_paneCount; }
  CVideoDlg* Dialog() const { return m_dialog; }
  QToolBar* ToolBar() const { return m_toolBar; }
  // The toolbar's buttons run main-window commands by their ids.
  void SetCommandHandler(std::function<void(int command)> handler) { m_onCommand = std::move(handler); }
  // While the dialog is on a second monitor the view leaves it there.
  void SetDialogDetached(bool detached);
  bool DialogDetached() const { return m_detached; }
  // Layouts applied so far.
  int LayoutsApplied() const { return m_layouts; }

  struct Button {
    int command;
    const char* tip;
    const char* caption;
  };
  static const Button kButtons[17];

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeDialog();
  void placeWindow(int slot, const QRect& rect, bool show);
  void markActiveSplit();
  static const videolayout::SplitCommand* splitOfButton(int command);

  CVideoDlg* m_dialog = nullptr;
  QToolBar* m_toolBar = nullptr;
  int m_paneCount = 9;
  bool m_detached = false;
  int m_layouts = 0;
  std::function<void(int)> m_onCommand;
};

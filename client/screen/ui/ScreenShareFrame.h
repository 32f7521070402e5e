// What the screen-share view and its viewer need of the main window: the
// own identity, the records of remote control, full screen, the layout
// models, the source dialog, the annotation tool and the picture-in-picture
// video. The main window implements it (MainFrame_Screen.cpp); tests give a
// fake. Every call runs on the window thread and never blocks.
#pragma once

#include <string>

class QWidget;

class ScreenShareFrame {
 public:
  virtual ~ScreenShareFrame() = default;

  // One remote-input text to the member whose screen is shown.
  virtual void SendRemoteInput(const std::string& receiver, const std::string& text) = 0;
  // Remote control: asks the sharer (phase 0), or ends the own control (phase 4).
  virtual void RequestRemoteControl(const std::string& sharer) = 0;
  virtual void CancelRemoteControl() = 0;

  // A window of the main window is shown full screen.
  virtual bool IsFullScreen() = 0;
  // `window` shown full screen (the frame keeps where it came from).
  virtual void EnterFullScreen(QWidget* window) = 0;
  // The full-screen window goes back.
  virtual void LeaveFullScreen() = 0;

  virtual int LayoutModel() = 0;
  // Applied here and synchronised to the room.
  virtual void ApplyAndSyncLayoutModel(int model) = 0;
  // The layout-selection dialog.
  virtual void SelectLayout() = 0;
  // The sharing-source dialog (its slot; nothing while it has no maker).
  virtual void OpenScreenSource() = 0;
  // The own screen sharing asked for (command 34088).
  virtual void RequestScreenShare() = 0;

  // This client shares its own screen.
  virtual bool SharingOwnScreen() = 0;
  // The annotation tool, while it has one; false: there is none.
  virtual bool AnnotationToolOpen() = 0;
  virtual void OpenAnnotationTool() = 0;
  virtual void CloseAnnotationTool() = 0;
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;

  // The pointer is over one of the frame's small video windows.
  virtual bool PointerOverSmallVideo() = 0;
  // The picture-in-picture video: `user`'s camera shown in `window`, or no longer.
  virtual void ShowPipVideo(const std::string& user, QWidget* window) = 0;
  virtual void HidePipVideo(QWidget* window) = 0;
};

// The virtual background in the main window: "虚拟背景" (33144) runs the
// picker over the own camera's grabber with the remembered index. Each
// choice turns the replacement on or off at once; when the picker ends (OK
// or Cancel) the frame keeps its selection as the index, its path as the
// picture that a grabber without a background loads again, and on = (index
// is not 0). The path and the flag travel in the banner snapshot that the
// video send thread reads per frame.
#include <QDockWidget>

#include "client/media/ui/CBgSelectDlg.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/ProgramMedia.h"

void CVideoConferenceMainFrame::ShowOwnVideo() {
  if (QDockWidget* local = Pane(kLocalVideoPane)) {
    local->show();
    local->raise();
  }
}

void CVideoConferenceMainFrame::setBackgroundOn(bool on) {
  if (!m_programMedia) return;
  BannerSnapshot& banner = m_programMedia->Banner();
  BannerSettings s = *banner.Current();
  s.backgroundReplacement = on;
  banner.Publish(std::move(s));
}

void CVideoConferenceMainFrame::registerBackground() {
  m_dialogs->SetMaker(FrameDialog::VirtualBackground, [this](QWidget* owner) -> QWidget* {
    CBgSelectDlg::Hooks hooks;
    hooks.showOwnVideo = [this] { ShowOwnVideo(); };
    hooks.setBackgroundOn = [this](bool on) { setBackgroundOn(on); };
    hooks.writeCustomPath = [this](const std::string& path) { m_settings.SetCustomBgPath(path); };
    CFrameGrabber* grabber = m_programMedia ? &m_programMedia->Camera().Grabber() : nullptr;
    auto* dialog = new CBgSelectDlg(std::move(hooks), m_prompter, grabber, m_backgroundIndex, owner);
    connect(dialog, &QDialog::finished, this, [this, dialog](int) {
      m_backgroundIndex = dialog->Selection();
      if (!m_programMedia) return;
      BannerSnapshot& banner = m_programMedia->Banner();
      BannerSettings s = *banner.Current();
      s.backgroundPath = dialog->PicturePath();
      s.backgroundReplacement = m_backgroundIndex != 0;
      banner.Publish(std::move(s));
    });
    return dialog;
  });
}

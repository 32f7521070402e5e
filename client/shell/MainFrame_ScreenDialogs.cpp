// The dialogs of the own screen sharing in the main window: the choice of
// the sharing source (its maker for the frame's dialogs), the floating bar
// shown while this user shares the own screen, and the choice of media
// when asking to speak.
#include <unistd.h>

#include <QPointer>

#include "client/core/ConferenceCore.h"
#include "client/core/MeetingDispatcher.h"
#include "client/screen/CScreenCapture.h"
#include "client/screen/ui/CScreenLittleDlg.h"
#include "client/screen/ui/CScreenShareModuleDlg.h"
#include "client/screen/ui/CSelShareTypeDlg.h"
#include "client/screen/ui/ScreenShareFrame.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "client/shell/ProgramMedia.h"
#include "desktop/WindowCatalog.h"

class CVideoConferenceMainFrame::ScreenDialogsPart final : public ScreenSourceHost, public ShareBarHost {
 public:
  explicit ScreenDialogsPart(CVideoConferenceMainFrame& frame) : m_frame(frame) {}

  QPointer<CScreenLittleDlg> bar;
  sharebar::Side dock = sharebar::kUndocked;  // outlives the bars

  // The desktop's catalog, made at first use; null without a display.
  desktop::WindowCatalog* Catalog() {
    if (!m_catalog)
      m_catalog = desktop::WindowCatalog::Open(desktop::XConnection::Open(), uint32_t(::getpid()));
    return m_catalog.get();
  }

  // Empty status: the bar goes (the server ended the sharing).
  void ShowBar(const std::string& status) {
    if (status.empty()) {
      if (bar) {
        bar->SetStatusText("");
        bar->close();
        bar->deleteLater();
      }
      return;
    }
    if (!bar) {
      bar = new CScreenLittleDlg(*this, dock);
      bar->setAttribute(Qt::WA_DeleteOnClose);
      bar->show();
      bar->Start();
    } else {
      bar->show();
    }
    bar->SetStatusText(status);
  }

  // --- ScreenSourceHost
  bool SharerSending() override {
    CScreenCapture* sharer = m_frame.OwnScreenSharer();
    return sharer && sharer->Sending();
  }
  int ScreenQuality() override { return m_frame.m_settings.GetScreenQuality(); }
  int ScreenFps() override { return CScreenCapture::ClampFrameRate(m_frame.m_settings.GetScreenFps()); }
  void SetScreenQuality(int quality) override {
    m_frame.m_settings.SetScreenQuality(quality);
    if (CScreenCapture* sharer = m_frame.OwnScreenSharer()) sharer->SetQuality(quality);
  }
  void SetScreenFps(int fps) override {
    m_frame.m_settings.SetScreenFps(CScreenCapture::ClampFrameRate(fps));
  }
  int AudioInputMode() override {
    AudioEngine* audio = m_frame.m_programMedia ? m_frame.m_programMedia->Audio() : nullptr;
    return audio ? audio->InputMode() : m_frame.m_settings.GetScreenAudioMode();
  }
  void SetAudioInputMode(int mode) override {
    m_frame.m_settings.SetScreenAudioMode(mode);
    // Noise suppression would take the music out of the computer's sound.
    const bool ns = mode == 0;
    m_frame.m_settings.SetIsNS(ns ? 1 : 0);
    AudioEngine* audio = m_frame.m_programMedia ? m_frame.m_programMedia->Audio() : nullptr;
    if (!audio) return;
    audio->SetInputMode(mode);
    if (mode == 0)
      audio->StopComputerSound();
    else
      audio->StartComputerSound();
    audio->Opus().SetNs(ns);
    audio->SetNsFlag(ns);
  }
  bool HasComputerSound() override {
    AudioEngine* audio = m_frame.m_programMedia ? m_frame.m_programMedia->Audio() : nullptr;
    return audio && audio->HasComputerSound();
  }
  uint32_t SplitAreaWindow() override { return m_frame.SplitAreaWindowId(); }
  void PostSystemMessage(const std::string& text) override { m_frame.PostSystemMessage(text); }

  // --- ShareBarHost
  void Ask(const std::string& question, std::function<void(bool yes)> answer) override {
    m_frame.Ask(question, std::move(answer));
  }
  void StopOwnSharing() override {
    m_frame.m_core->SendChairmanVideoSync(m_frame.m_userName, 4, 0);
    m_frame.PostSystemMessage("已取消自己的屏幕共享");
    m_frame.m_trayIcon.RemoveIcon();
    m_frame.OnShowMaximized();
  }
  void RunScreenSource(QWidget* parent, std::function<void(bool ok)> done) override {
    QWidget* dialog = m_frame.m_dialogs->Run(FrameDialog::ScreenSource, parent);
    auto* source = qobject_cast<QDialog*>(dialog);
    if (!source) return;
    QObject::connect(source, &QDialog::finished, source,
                     [done = std::move(done)](int result) { done(result == QDialog::Accepted); });
  }
  uint32_t TargetWindow() override {
    CScreenCapture* sharer = m_frame.OwnScreenSharer();
    return sharer ? sharer->Grabber().GetTargetWindow() : 0;
  }
  void MinimiseMainWindow() override { m_frame.showMinimized(); }
  void ActivateWindow(uint32_t window) override {
    if (desktop::WindowCatalog* catalog = Catalog()) catalog->Activate(window);
  }
  bool AnnotationToolOpen() override {
    ScreenShareFrame* screen = m_frame.ScreenShareHooks();
    return screen && screen->AnnotationToolOpen();
  }
  void OpenAnnotationTool() override {
    if (ScreenShareFrame* screen = m_frame.ScreenShareHooks()) screen->OpenAnnotationTool();
  }
  void CloseAnnotationTool() override {
    if (ScreenShareFrame* screen = m_frame.ScreenShareHooks()) screen->CloseAnnotationTool();
  }

 private:
  CVideoConferenceMainFrame& m_frame;
  std::unique_ptr<desktop::WindowCatalog> m_catalog;
};

void CVideoConferenceMainFrame::ScreenDialogsPartDeleter::operator()(ScreenDialogsPart* part) const {
  if (part && part->bar) delete part->bar.data();
  delete part;
}

void CVideoConferenceMainFrame::registerScreenDialogs() {
  m_screenDialogs.reset(new ScreenDialogsPart(*this));
  ScreenDialogsPart& part = *m_screenDialogs;
  m_dialogs->SetMaker(FrameDialog::ScreenSource, [this, &part](QWidget* owner) -> QWidget* {
    desktop::WindowCatalog* catalog = part.Catalog();
    if (!catalog) {
      PostSystemMessage("没有可共享的桌面");
      return nullptr;
    }
    CScreenCapture* sharer = OwnScreenSharer();
    auto* dialog = new CScreenShareModuleDlg(part, *catalog, sharer ? &sharer->Grabber() : nullptr, owner);
    dialog->setObjectName("screenSource");
    return dialog;
  });
  SetShareBar([&part](const std::string& status) { part.ShowBar(status); });
  SetShareTypeDialog([this] {
    auto* dialog =
        new CSelShareTypeDlg([this, guard = QPointer<QObject>(this)](const speakrequest::Choice& choice) {
          if (guard) m_core->Dispatcher().RequestSpeakWith(choice);
        });
    dialog->setObjectName("shareType");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
  });
}

CScreenLittleDlg* CVideoConferenceMainFrame::ShareBar() const {
  return m_screenDialogs ? m_screenDialogs->bar.data() : nullptr;
}

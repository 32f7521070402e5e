// Screen sharing in the main window: the "屏幕共享" tab's view, the own
// sharer (started with the audio, its pictures going out while the own
// screen is watched), the replay of a controller's input on this desktop
// and this user's control of another member's desktop.
#include <QPointer>
#include <cstring>
#include <vector>

#include "client/commands/FrameDevices.h"
#include "client/core/ConferenceCore.h"
#include "client/core/MeetingDispatcher.h"
#include "client/protocol/VideoLayout.h"
#include "client/screen/CScreenCapture.h"
#include "client/screen/CoreScreenLink.h"
#include "client/screen/ScreenRecorder.h"
#include "client/screen/annotation/AnnotationTool.h"
#include "client/screen/ui/CShareScreenDlg.h"
#include "client/screen/ui/CVideoConferenceScreenShareView.h"
#include "client/screen/ui/ScreenShareFrame.h"
#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/CVideoConferenceVideoView.h"
#include "client/shell/CVideoDlg.h"
#include "client/shell/ProgramMedia.h"
#include "client/shell/SplitCaptureState.h"
#include "desktop/InputInjector.h"
#include "desktop/XConnection.h"
#include "render/VideoWidget.h"
#include "ui/MessageWindow.h"

namespace cmd = videolayout::cmd;

// What the view and the viewer ask of the frame, the frame's screen view
// and its split-screen switch of the sharer.
class CVideoConferenceMainFrame::ScreenPart final : public ScreenShareFrame,
                                                    public CVideoConferenceMainFrame::ScreenView,
                                                    public CVideoConferenceMainFrame::ScreenCapture {
 public:
  explicit ScreenPart(CVideoConferenceMainFrame& frame)
      : m_frame(frame),
        m_link(
            *frame.m_core, [&window = frame.m_window] { window.Post(wm::kScreenCaptureReset); },
            [&frame](const std::string& text) { frame.PostSystemMessage(text); }),
        recorder(std::make_unique<ScreenRecorder>(m_link, nullptr)) {}

  ~ScreenPart() { CloseAnnotationToolbar(); }

  CVideoConferenceScreenShareView* view = nullptr;
  std::unique_ptr<CScreenCapture> sharer;
  AnnotationTool tool;
  ScreenShareWindowState windowState;

  void Start() {
    if (sharer) return;
    std::shared_ptr<desktop::XConnection> x = desktop::XConnection::Open();
    sharer = std::make_unique<CScreenCapture>(CScreenCapture::Form::Sharer, m_link, &windowState, x,
                                              m_frame.m_settings.GetScreenFps(),
                                              m_frame.m_settings.GetScreenQuality());
    sharer->SetBitRate(CScreenCapture::kDefaultBitRate);
    // Started while split-screen sharing is on: the split area at once.
    if (m_frame.m_core->State().SplitScreenSharing())
      Restart(kSplitWindow);
    else
      sharer->Start();
    m_frame.m_programMedia->SetScreenSharer(sharer.get());
    if (x) m_frame.m_programMedia->SetInputInjector(desktop::XTestInjector::Open(x));
  }

  void Stop() {
    if (!sharer) return;
    m_frame.m_programMedia->SetScreenSharer(nullptr);
    sharer->Stop();
  }

  // --- ScreenView
  void ShowScreen(ScreenSize screen, ScreenSize scroll) override {
    if (!view) return;
    view->ShowScreen({screen.width, screen.height}, {scroll.width, scroll.height});
    view->Viewer()->SetDisplayedUser(m_frame.m_core->State().WatchedScreenUser());
    m_frame.RunCommand(cmd::kScreenShareView);
  }
  void ResetScroll() override {
    if (view) view->ResetScroll();
  }

  // --- ScreenCapture (split-screen sharing)
  bool Sending() const { return sharer && sharer->Sending(); }
  bool Running() const override { return sharer && sharer->Running(); }
  void Restart(int mode) override {
    if (!sharer) return;
    if (!split) {
      CVideoConferenceMainFrame& f = m_frame;
      split = std::make_unique<SplitCaptureState>(
          f, f.m_tabs, [&f] { return f.ShownLayoutCode(); },
          [&f]() -> QWidget* { return f.m_videoView ? f.m_videoView->Dialog() : nullptr; }, windowState);
    }
    split->Restart(*sharer, mode == kSplitWindow);
  }
  std::unique_ptr<SplitCaptureState> split;

  // --- ScreenShareFrame
  void SendRemoteInput(const std::string& receiver, const std::string& text) override {
    InputEventPacket p;
    p.head.operation = 0xFF;
    SetNameUtf8(p.head.nameA, receiver);
    const int32_t room = m_frame.m_core->State().Room();
    std::memcpy(p.spare40, &room, sizeof room);
    std::strncpy(p.event, text.c_str(), sizeof p.event - 1);
    std::vector<uint8_t> bytes(InputEventPacket::kSendSize, 0);
    std::memcpy(bytes.data(), &p, sizeof p);
    m_frame.m_core->SendRecord(ConferenceCore::Link::Control, bytes);
  }
  void RequestRemoteControl(const std::string& sharer) override {
    m_frame.m_core->Dispatcher().RequestRemoteControl(sharer);
  }
  void CancelRemoteControl() override { m_frame.m_core->Dispatcher().CancelRemoteControl(); }
  bool IsFullScreen() override { return m_frame.FullScreenVideo() != nullptr; }
  void EnterFullScreen(QWidget* window) override { m_frame.EnterFullScreen(window); }
  void LeaveFullScreen() override { m_frame.RestoreFullScreenVideo(); }
  int LayoutModel() override { return m_frame.Layouts().LayoutModel().value_or(-1); }
  void ApplyAndSyncLayoutModel(int model) override {
    m_frame.ApplyLayoutModel(model);
    m_frame.SyncLayoutModel(model);
  }
  void SelectLayout() override { m_frame.OnLayoutSelect(); }
  void OpenScreenSource() override { m_frame.m_dialogs->Run(FrameDialog::ScreenSource, &m_frame); }
  void RequestScreenShare() override { m_frame.m_core->Dispatcher().RequestScreenShare(); }
  bool SharingOwnScreen() override { return Sending(); }
  bool AnnotationToolOpen() override { return tool.isOpen && tool.isOpen(); }
  void OpenAnnotationTool() override {
    if (tool.open) tool.open();
  }
  void CloseAnnotationTool() override {
    if (tool.close) tool.close();
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    m_frame.ShowMessage(text, caption);
  }
  bool PointerOverSmallVideo() override { return false; }
  void ShowPipVideo(const std::string& user, QWidget* window) override {
    m_frame.m_pipWindow = window;
    m_frame.m_core->Dispatcher().OpenPipVideo(user);
  }
  void HidePipVideo(QWidget*) override { m_frame.m_core->Dispatcher().ClosePipVideo(); }

 private:
  CVideoConferenceMainFrame& m_frame;
  CoreScreenLink m_link;

 public:
  // The screen recording (its capture made at each start).
  std::unique_ptr<ScreenRecorder> recorder;
};

void CVideoConferenceMainFrame::ScreenPartDeleter::operator()(ScreenPart* part) const { delete part; }

QWidget* CVideoConferenceMainFrame::makeScreenShareView() {
  if (!m_screenPart) m_screenPart.reset(new ScreenPart(*this));
  auto* view = new CVideoConferenceScreenShareView(*m_screenPart);
  CToolbarWnd::Services annotation;
  annotation.settings = &m_settings;
  annotation.prompter = &m_prompter;
  annotation.log = &m_log;
  SetAnnotationServices(std::move(annotation));
  SetAnnotationTool({IsAnnotationToolbarOpen, [] { OpenAnnotationToolbar(); }, CloseAnnotationToolbar});
  m_screenPart->view = view;
  SetScreenView(m_screenPart.get());
  SetScreenCapture(m_screenPart.get());
  return view;
}

ScreenRecorder* CVideoConferenceMainFrame::ScreenRecording() const {
  return m_screenPart ? m_screenPart->recorder.get() : nullptr;
}

CVideoConferenceScreenShareView* CVideoConferenceMainFrame::ScreenShareView() const {
  return m_screenPart ? m_screenPart->view : nullptr;
}

void CVideoConferenceMainFrame::SetAnnotationTool(AnnotationTool tool) {
  if (m_screenPart) m_screenPart->tool = std::move(tool);
}

void CVideoConferenceMainFrame::startScreenSharer() {
  if (!m_screenPart) return;
  if (auto* view = m_screenPart->view) m_programMedia->SetScreenSurface(view->Viewer()->Picture()->Surface());
  m_screenPart->Start();
}

void CVideoConferenceMainFrame::reopenScreenSharer() {
  if (m_screenPart && m_screenPart->sharer) {
    m_screenPart->sharer->Reopen();
    return;
  }
  if (m_devices) m_devices->ResetScreenCapture();
}

void CVideoConferenceMainFrame::stopScreenSharer() {
  if (m_screenPart) m_screenPart->Stop();
}

void CVideoConferenceMainFrame::ScreenShareCaption(const std::string& text, bool own, bool stopped) {
  CVideoConferenceScreenShareView* view = ScreenShareView();
  if (!view) return;
  view->SetCaption(text, own, stopped);
  if (stopped) return;
  const std::string watched = own ? m_userName : m_core->State().WatchedScreenUser();
  view->Viewer()->SetPipUser(watched);
  view->Viewer()->SetDisplayedUser(watched);
}

void CVideoConferenceMainFrame::ScreenViewerReset() {
  if (CVideoConferenceScreenShareView* view = ScreenShareView()) view->ResetViewer();
}

void CVideoConferenceMainFrame::RemoteControlGranted(const std::string& user) {
  if (CVideoConferenceScreenShareView* view = ScreenShareView()) view->RemoteControlGranted(user);
}

CScreenCapture* CVideoConferenceMainFrame::OwnScreenSharer() const {
  return m_screenPart ? m_screenPart->sharer.get() : nullptr;
}

uint32_t CVideoConferenceMainFrame::SplitAreaWindowId() const {
  return m_screenPart ? m_screenPart->windowState.splitAreaWindow.load() : 0;
}

ScreenShareFrame* CVideoConferenceMainFrame::ScreenShareHooks() const { return m_screenPart.get(); }

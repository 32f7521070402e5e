// The recordings' dialogs in the main window: the makers of the screen
// recording's dialog (32996), the recording bar, the recording player
// (33013, 1274, on the movie session's recording binding) and the
// automatic recording's dialog (33116), over the window's recorders, its
// automatic-recording values and its full-screen calls. The bar and the
// player are kept and go before the window's parts do.
#include <QMetaObject>
#include <QPointer>
#include <QStatusBar>

#include "client/commands/MeetingCommands.h"
#include "client/media/ui/CAutoRecordDlg.h"
#include "client/media/ui/CRecordBarDlg.h"
#include "client/media/ui/CRecordPlayDlg.h"
#include "client/media/ui/CRecordScreenDlg.h"
#include "client/media/ui/RecordingFrame.h"
#include "client/settings/WindowMessages.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/FrameDialogs.h"
#include "ui/MessageWindow.h"

namespace mc = meetingcommands;

class CVideoConferenceMainFrame::RecordingPart final : public recording::RecordingFrame {
 public:
  explicit RecordingPart(CVideoConferenceMainFrame& owner) : frame(owner) {}
  ~RecordingPart() override {
    // Before the movie session and the window's parts go.
    delete player.data();
    delete bar.data();
  }

  // --- recording::RecordingFrame
  ui::Prompter& Prompter() override { return frame.m_prompter; }
  void PostSystemMessage(const std::string& text) override { frame.PostSystemMessage(text); }
  bool ScreenRecording() const override {
    return frame.m_screenRecorder && frame.m_screenRecorder->Recording();
  }
  bool LocalRecording() const override { return frame.m_localRecorder && frame.m_localRecorder->Recording(); }
  void StartScreenRecording(int fps, int bitsPerSecond, std::function<void(bool)> done) override {
    if (!frame.m_startScreenRecording) return done(false);
    frame.m_startScreenRecording(fps, bitsPerSecond,
                                 [guard = QPointer<CVideoConferenceMainFrame>(&frame), done](bool started) {
                                   if (!guard) return;
                                   done(started);
                                   guard->RefreshCommandStates();
                                 });
  }
  void EndScreenRecording() override {
    if (frame.m_screenRecorder) frame.m_screenRecorder->StopRecording();
    frame.afterRecordingStopped();
  }
  void StopScreenRecording(std::function<void()> stopped) override {
    if (!frame.m_screenRecorder) return;
    mc::StopScreenRecording(frame, *frame.m_screenRecorder, [this, stopped] {
      frame.afterRecordingStopped();
      stopped();
    });
  }
  void StopLocalRecording(std::function<void()> stopped) override {
    if (!frame.m_localRecorder) return;
    mc::StopLocalRecording(frame, *frame.m_localRecorder, [this, stopped] {
      frame.afterRecordingStopped();
      stopped();
    });
  }
  void ShowRecordBar() override { frame.showRecordBar(); }
  CClientSettings& Settings() override { return frame.m_settings; }
  recording::AutoRecordValues AutoRecord() override {
    FrameMediaSettings& m = frame.m_media;
    return {&m.autoRecordScreen, &m.recordScreenPath, &m.autoRecordLocalVideo, &m.recordLocalVideoPath};
  }
  std::string PlaybackFile() const override { return frame.m_playbackFile; }
  void EnterFullScreen(QWidget* picture) override { frame.EnterFullScreen(picture); }
  void RestoreFullScreenVideo() override { frame.RestoreFullScreenVideo(); }
  void ExitFullScreenLayout() override { frame.ExitFullScreenLayout(); }
  void PostShowPlayback() override {
    QMetaObject::invokeMethod(
        &frame, [f = &frame] { f->RunCommand(Command::LocalPlayback); }, Qt::QueuedConnection);
  }

  CVideoConferenceMainFrame& frame;
  QPointer<recording::CRecordPlayDlg> player;
  QPointer<recording::CRecordBarDlg> bar;
};

void CVideoConferenceMainFrame::RecordingPartDeleter::operator()(RecordingPart* part) const { delete part; }

void CVideoConferenceMainFrame::registerRecording() {
  m_recording.reset(new RecordingPart(*this));
  RecordingPart& part = *m_recording;
  m_dialogs->SetMaker(FrameDialog::RecordScreen, [&part](QWidget* owner) -> QWidget* {
    return new recording::CRecordScreenDlg(part, owner);
  });
  m_dialogs->SetMaker(FrameDialog::AutoRecord, [&part](QWidget* owner) -> QWidget* {
    return new recording::CAutoRecordDlg(part, owner);
  });
  // The kept two belong to the window whoever asks for them.
  m_dialogs->SetMaker(FrameDialog::RecordBar, [this, &part](QWidget*) -> QWidget* {
    part.bar = new recording::CRecordBarDlg(part, this);
    return part.bar;
  });
  m_dialogs->SetMaker(FrameDialog::RecordPlayback, [this, &part](QWidget*) -> QWidget* {
    movies::CReelpushLib* binding = recordingBinding();
    if (!binding) return nullptr;
    part.player = new recording::CRecordPlayDlg(*binding, part, this);
    return part.player;
  });
  AddStopStep([&part] {
    delete part.player.data();
    if (part.bar) part.bar->Close();
  });
}

void CVideoConferenceMainFrame::showRecordBar() {
  QWidget* shown = m_dialogs->Show(FrameDialog::RecordBar, this);
  auto* bar = qobject_cast<recording::CRecordBarDlg*>(shown);
  if (!bar) return;
  const int statusHeight = statusBar() ? statusBar()->height() : 0;
  // Near the window's lower right corner, above its status bar.
  bar->move(mapToGlobal(QPoint(width() - bar->width() - 20, height() - bar->height() - 3 * statusHeight)));
  bar->RestartClock();
}

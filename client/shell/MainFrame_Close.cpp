// The main window's close: the layout keys (also when the user then says
// No), the question (none for a forced close), then the shut-down: every
// thread is asked to stop before the first is joined, so none can hold
// up another, and nothing waits on the window thread meanwhile.
#include <QCloseEvent>
#include <QTabWidget>

#include "client/content/CVideoConferenceOfficeView.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/ProgramMedia.h"
#include "common/util/CIniFile.h"
#include "common/util/CLogFile.h"
#include "ui/MessageWindow.h"
#include "ui/Prompter.h"

void CVideoConferenceMainFrame::closeEvent(QCloseEvent* event) {
  if (m_closed) {
    event->accept();
    return;
  }
  event->ignore();  // closes once the question is answered and the threads are stopped
  OnClose();
}

void CVideoConferenceMainFrame::OnForcedClose() {
  m_closeWithoutConfirm = true;
  OnClose();
}

void CVideoConferenceMainFrame::OnClose() {
  if (m_closing) return;
  writeLayoutKeys();
  if (m_closeWithoutConfirm) {
    finishClose();
    return;
  }
  if (m_questionOpen) return;  // one question at a time
  m_questionOpen = true;
  QPointer<CVideoConferenceMainFrame> self(this);
  m_prompter.Ask("提示", "确定关闭Tandora视频会议?", [self](bool yes) {
    if (!self) return;
    self->m_questionOpen = false;
    if (!yes || self->m_closing) return;
    self->storeRunningSignIn();
    self->finishClose();
  });
}

void CVideoConferenceMainFrame::writeLayoutKeys() {
  // The settings file of the program folder, whatever the current directory.
  const CIniFile ini(m_settings.GetPath());
  const MeetingState& state = m_core->State();
  ini.WriteString("Client", "smallVideoClosed", state.SmallVideoOpen() ? "0" : "1", true);
  ini.WriteString("Client", "textClosed", state.TextPaneOpen() ? "0" : "1", true);
  const int index = m_tabs ? m_tabs->currentIndex() : -1;
  const std::optional<MeetingTab> tab =
      index >= 0 ? std::optional<MeetingTab>(static_cast<MeetingTab>(index)) : std::nullopt;
  ini.WriteInt("Client", "activeTab", KeyFromTab(tab));
}

void CVideoConferenceMainFrame::finishClose() {
  if (m_closing) return;
  m_closing = true;
  unregisterHotKeys();
  m_log.Write("正在关闭Tandora");
  m_trayIcon.RemoveIcon();
  // The layout while the panes still show as the user left them.
  saveWindowState();
  StopAllThreads();
  m_log.Write("已经关闭Tandora");
  m_closed = true;
  close();
  if (m_onClosed) m_onClosed();
}

ThreadSlot& CVideoConferenceMainFrame::AddWorker() { return m_workers.emplace_back(); }

void CVideoConferenceMainFrame::StopAllThreads() {
  if (m_threadsStopped) return;
  m_threadsStopped = true;
  MeetingState& state = m_core->State();
  state.SetCameraOn(false);
  state.SetVideoSendEnabled(false);
  for (uint32_t id :
       {ConferenceCore::kVideoStatsTimer, ConferenceCore::kAudioStatsTimer, ConferenceCore::kRateWindowTimer})
    m_window.KillTimer(id);
  for (uint32_t id : {kPollingTimer, kSignInTimer, kAutoScreenRecordTimer, kAutoLocalRecordTimer,
                      kSplitSyncTimer, kVoiceActivationTimer})
    m_window.KillTimer(id);
  // Every stop first (the window's workers, then the core's, which also
  // closes the connections that a blocked send waits on), then the joins.
  for (ThreadSlot& worker : m_workers) worker.Close();
  m_core->Shutdown();
  // The converter thread gives up what it does (its sends fail now).
  if (m_officeView) m_officeView->StopConverter();
  // The sharer's threads end once its sends fail on the closed connections.
  stopScreenSharer();
  for (ThreadSlot& worker : m_workers) worker.Join();
  // No thread of the core calls the media any more.
  m_programMedia->Stop();
  hide();
  for (const auto& step : m_stopSteps) step();
}

// The window messages of the main window (its part of the message map) and
// the window effects the core asks for.
#include <QDockWidget>
#include <QLabel>

#include "client/shell/CPaneView.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/ProgramMedia.h"
#include "common/util/CLogFile.h"
#include "ui/MessageWindow.h"
#include "ui/Prompter.h"

namespace {

// The ids whose handlers the window registers (and gives up when it goes).
constexpr uint32_t kFrameMessages[] = {wm::kRestoreFromTray,  wm::kForcedClose,        wm::kShowMaximized,
                                       wm::kSpeakingText,     wm::kControlChannelLost, wm::kApplyLayoutModel,
                                       wm::kChairmanSplitSync};

}  // namespace

void CVideoConferenceMainFrame::registerMessages() {
  m_window.On(wm::kRestoreFromTray, [this](ui::Message&) { return intptr_t{OnRestoreFromTray() ? 1 : 0}; });
  m_window.On(wm::kForcedClose, [this](ui::Message&) {
    OnForcedClose();
    return intptr_t{1};
  });
  m_window.On(wm::kShowMaximized, [this](ui::Message&) {
    OnShowMaximized();
    return intptr_t{0};
  });
  m_window.On(wm::kSpeakingText, [this](ui::Message& m) {
    const std::string* text = m.Payload<std::string>();
    return intptr_t{text && OnSpeakingText(*text) ? 1 : 0};
  });
  // The lost control channel shows in its status text; nothing else.
  m_window.On(wm::kControlChannelLost, [](ui::Message&) { return intptr_t{1}; });
  m_window.OnTimer([this](uint32_t id) {
    if (!m_core || !m_core->OnTimer(id)) onTimer(id);
  });
}

void CVideoConferenceMainFrame::PostSystemMessage(const std::string& text) {
  if (m_systemMessagesOn.load()) m_window.Post(wm::kSystemMessage, 0, 0, text);
}

void CVideoConferenceMainFrame::PostSpeakingText(const std::string& text) {
  m_window.Post(wm::kSpeakingText, 0, 0, text);
}

void CVideoConferenceMainFrame::SetStatusPaneText(int paneId, const std::string& text) {
  setStatusText(paneId, QString::fromStdString(text));
  if (const auto state = ParseChannelStatus(text)) {
    if (state->channel == Channel::Audio) m_audioUp = state->connected;
    if (state->channel == Channel::Video) m_videoUp = state->connected;
  }
}

void CVideoConferenceMainFrame::ScreenChannelStatus(const std::string&) {
  // The screen channel has no pane; its text only drives its reconnect timer.
}

bool CVideoConferenceMainFrame::ChannelUp(Channel channel) const {
  return channel == Channel::Audio ? m_audioUp : channel == Channel::Video ? m_videoUp : false;
}

void CVideoConferenceMainFrame::ShowMessage(const std::string& text, const std::string& caption) {
  m_prompter.Inform(caption.empty() ? "提示" : caption, text);
}

void CVideoConferenceMainFrame::StartupStepDone(int step) {
  // 6: the DIZ gave this client its number.
  if (step == 6) m_programMedia->SetOwnUser(m_core->State().OwnUserId(), m_userName);
  if (m_onStartupStep) m_onStartupStep(step);
}

void CVideoConferenceMainFrame::Ask(const std::string& question, std::function<void(bool)> answer) {
  m_prompter.Ask("提示", question, std::move(answer));
}

void CVideoConferenceMainFrame::ChooseFolder(std::function<void(std::string)> answer) {
  m_prompter.ChooseFolder("选择保存文件的文件夹", std::move(answer));
}

void CVideoConferenceMainFrame::LeaveTopmost() {
  if (!(windowFlags() & Qt::WindowStaysOnTopHint)) return;
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  if (shown) show();
}

void CVideoConferenceMainFrame::RegistrationRefused(const std::string& reason) {
  m_log.Write("注册被拒绝: %s", reason);
  AppendSystemMessage(reason);
  m_prompter.Inform("提示", reason);
}

void CVideoConferenceMainFrame::unregisterMessages() {
  unregisterMemberMessages();

  for (uint32_t id : kFrameMessages) m_window.On(id, [](ui::Message&) { return intptr_t{0}; });
  unregisterRequestMessages();
  unregisterMeetingMessages();
  unregisterRoomMessages();
  m_window.OnTimer([](uint32_t) {});
}

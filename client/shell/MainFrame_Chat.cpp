// The chat area of the text pane: system lines, questions with their answer
// links, recognised speech, the currently-speaking line, received chat
// lines, the history, and what the window does when members arrive and
// leave. The questions the window asks are kept here by id; an answer link
// acts only on a question that still waits.
#include <QDesktopServices>
#include <QDockWidget>
#include <QUrl>

#include "client/content/CChatHistory.h"
#include "client/content/CMoreMsgDlg.h"
#include "client/content/CTextDlg.h"
#include "client/content/ChatFormat.h"
#include "client/shell/CTextView.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "kernel/CZqKernel_String.h"
#include "ui/MessageWindow.h"

namespace {

// Recognised speech is kept to 160 bytes of code page 936.
constexpr size_t kSpeechTextBytes = 160;
// An instant notice's text travels in at most 49,904 bytes.
constexpr size_t kInstantNoticeTextBytes = InstantNoticePacket::kMaxRecord - sizeof(InstantNoticePacket);

}  // namespace

void CVideoConferenceMainFrame::createChat() {
  QDockWidget* dock = Pane(kTextPane);
  QWidget* old = dock->widget();
  m_textView = new CTextView(*this);
  m_textView->setObjectName(QString::number(kTextPane) + "View");
  dock->setWidget(m_textView);
  delete old;
  SetCommandHandler(33114, [this] {
    auto* dialog = new CMoreMsgDlg(*m_chatHistory, m_prompter, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
  });
}

CTextDlg* CVideoConferenceMainFrame::TextDialog() const {
  return m_textView ? m_textView->Dialog() : nullptr;
}

void CVideoConferenceMainFrame::openTextPane() {
  QDockWidget* dock = Pane(kTextPane);
  if (dock && dock->isHidden()) dock->show();
  if (m_core) m_core->State().SetTextPaneOpen(true);
}

void CVideoConferenceMainFrame::appendSystemLine(const std::string& text) {
  const std::string line = chat::SystemLine(std::time(nullptr), text);
  if (CTextDlg* dialog = TextDialog()) {
    dialog->AppendToDisplay(line, chatformat::SystemFormat());
    FlushPendingChatText();
  }
  m_chatHistory->AddMessage(line);
}

void CVideoConferenceMainFrame::AppendSystemMessage(const std::string& text) {
  if (m_systemMessagesOn.load()) appendSystemLine(text);
}

void CVideoConferenceMainFrame::AppendSystemMessage(const chat::Prompt& prompt) {
  if (CTextDlg* dialog = TextDialog()) dialog->AppendQuestion(prompt);
}

void CVideoConferenceMainFrame::FlushPendingChatText() {
  CTextDlg* dialog = TextDialog();
  if (!dialog) return;
  if (const std::optional<chat::Prompt> prompt = dialog->TakePendingQuestion()) AppendSystemMessage(*prompt);
}

void CVideoConferenceMainFrame::ShowChatText(const std::string& sender, const std::string& text,
                                             const CharFormat& format) {
  const std::string line = chat::ChatLine(sender, std::time(nullptr), text);
  ShowNotice(line);
  if (CTextDlg* dialog = TextDialog()) {
    // A format that fails its check leaves the line in the chat's own format.
    const std::optional<CharFormat> checked = chatformat::CheckReceived(format);
    dialog->AppendToDisplay(line, checked ? *checked : chatformat::NormalFormat());
  }
  m_chatHistory->AddMessage(line);
}

void CVideoConferenceMainFrame::ShowRecognisedSpeech(const std::string& text) {
  if (text.empty()) return;
  {
    std::lock_guard guard(m_asrTextMutex);
    m_asrText = CZqKernel_String::Ansi2UTF8Lossy(
        CZqKernel_String::TruncateAnsi(CZqKernel_String::UTF82AnsiLossy(text), kSpeechTextBytes));
  }
  ShowSpeechNotice(text);
  if (m_transcript) m_transcript(text);
}

void CVideoConferenceMainFrame::ShowSpeechNotice(const std::string& text) {
  if (text.empty() || !m_systemMessagesOn.load()) return;
  const std::string line = "(" + chat::TimeText(std::time(nullptr)) + ")语音识别文字\r\n" + text + "\r\n";
  if (CTextDlg* dialog = TextDialog()) dialog->AppendToDisplay(line, chatformat::NormalFormat());
  m_chatHistory->AddMessage(line);
}

std::string CVideoConferenceMainFrame::CurrentSpeechText() {
  std::lock_guard guard(m_asrTextMutex);
  return m_asrText;
}

bool CVideoConferenceMainFrame::OnSpeakingText(const std::string& text) {
  CTextDlg* dialog = TextDialog();
  if (!dialog) return false;
  dialog->UpdateSpeakingLine(text);
  return true;
}

bool CVideoConferenceMainFrame::sendControlRecord(const ControlPacket& record) {
  return m_core->SendRecord(ConferenceCore::Link::Control, Bytes(record));
}

bool CVideoConferenceMainFrame::SendInstantNoticeTo(const std::string& name) {
  InstantNoticePacket record = m_instantNotice;
  record.control = ControlPacket(ControlType::InstantNotice);
  SetNameUtf8(record.control.nameA, name);
  const std::string text = CZqKernel_String::TruncateAnsi(
      CZqKernel_String::UTF82AnsiLossy(m_instantNoticeText), kInstantNoticeTextBytes);
  return m_core->SendRecord(
      ConferenceCore::Link::Control,
      WithPayload(record, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
}

void CVideoConferenceMainFrame::setChairman(bool on) {
  m_isChairman = on ? 1 : 0;
  MeetingState& state = m_core->State();
  state.SetChairmanFlag(on);
  state.SetMemberState(m_userName, 0, on ? 1 : 0);
  SetStatusPaneText(ConferenceCore::kUserPane, UserPaneText(m_userName, on));
  RefreshCommandStates();
}

void CVideoConferenceMainFrame::refreshMemberViews() {
  // The member list view, its count and the file dialog's list follow the
  // state through the member hook of their parts.
  RefreshCommandStates();
}

void CVideoConferenceMainFrame::ShowUserLoggedIn(const std::string& name) {
  MeetingState& state = m_core->State();
  state.InsertMember(name);
  const bool chairman = state.IsChairman();
  if (name == m_userName) {
    if (chairman) state.SetMemberState(name, 0, 1);
    state.SetMemberState(name, 5, m_videoDeviceOk ? 1 : 0);
    state.SetMemberState(name, 6, m_audioDeviceOk ? 1 : 0);
  } else {
    if (CTextDlg* dialog = TextDialog()) dialog->AddTarget(name);
    PostSystemMessage(name + " 已经登陆");
    m_core->SendUserStateUpdate(name, m_userName, m_videoDeviceOk ? 1 : 0, m_audioDeviceOk ? 1 : 0);
    // The room's media state goes before the layout that shows it.
    if (m_memberHook) m_memberHook(name, true);
    if (chairman) {
      if (m_conferenceMode == 1) {
        // The model only once one was chosen; the split code as shown.
        if (const std::optional<int> model = m_layoutSync.LayoutModel()) m_core->SendViewSyncTo(*model, name);
        m_core->SendViewSyncTo(m_layoutSync.ActiveLayout().value_or(0), name);
      } else {
        m_core->SendViewSyncTo(ConferenceCore::kAllPanesCode, name);
      }
      if (InstantNoticeShown()) SendInstantNoticeTo(name);
    }
  }
  refreshMemberViews();
}

void CVideoConferenceMainFrame::ShowUserLoggedOut(const std::string& name) {
  MeetingState& state = m_core->State();
  if (state.RemoveMember(name)) {
    if (CTextDlg* dialog = TextDialog()) dialog->RemoveTarget(name);
    PostSystemMessage(name + " 已经退出");
  }
  for (Subscription kind :
       {Subscription::Audio, Subscription::Video, Subscription::Screen, Subscription::Share})
    state.RemoveSubscription(kind, name);
  // Its video, and its screen in the screen view, close in their parts.
  if (m_memberHook) m_memberHook(name, false);
  refreshMemberViews();
}

bool CVideoConferenceMainFrame::InstantNoticeShown() const {
  return m_instantNoticeShownAt && std::chrono::steady_clock::now() - *m_instantNoticeShownAt <
                                       std::chrono::seconds(m_instantNotice.duration);
}

// --- ChatHost

std::string CVideoConferenceMainFrame::OwnUserName() { return m_userName; }

bool CVideoConferenceMainFrame::SendChatRecord(const std::vector<uint8_t>& record) {
  return m_core->SendRecord(ConferenceCore::Link::Control, record);
}

void CVideoConferenceMainFrame::AddToHistory(const std::string& line) { m_chatHistory->AddMessage(line); }

void CVideoConferenceMainFrame::ShowSystemText(const std::string& text) { appendSystemLine(text); }

void CVideoConferenceMainFrame::SetSystemMessagesOn(bool on) { m_systemMessagesOn = on; }

void CVideoConferenceMainFrame::SendFileCommand() { RunCommand(33149); }

void CVideoConferenceMainFrame::OpenUrl(const std::string& url) {
  if (m_openUrl)
    m_openUrl(url);
  else
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

std::optional<chat::Prompt> CVideoConferenceMainFrame::TakePrompt(int id) {
  auto it = m_prompts.find(id);
  if (it == m_prompts.end()) return std::nullopt;
  chat::Prompt prompt = std::move(it->second);
  m_prompts.erase(it);
  // A request to speak counts only while its requester waits.
  if (prompt.kind == chat::PromptKind::Speak && !removePendingSpeakRequest(prompt.subject))
    return std::nullopt;
  return prompt;
}

void CVideoConferenceMainFrame::ShowQueuedPrompt(const chat::Prompt& prompt) {
  AppendSystemMessage(prompt);
  ShowPopupNotice(prompt.text + "请点击聊天窗中的 同意/不同意");
}

void CVideoConferenceMainFrame::PromptAgreed(const chat::Prompt& prompt) {
  switch (prompt.kind) {
    case chat::PromptKind::Speak:
      m_window.Send(wm::kGrantSpeak, 0, 0, prompt.subject);
      break;
    case chat::PromptKind::Chairman:
      m_window.Send(wm::kGrantChairman, 0, 0, prompt.subject);
      break;
    case chat::PromptKind::SignIn:
      m_window.Send(wm::kSendPlaybackNotice, 0, 0, prompt.subject);
      break;
    case chat::PromptKind::Stream:
      m_window.Send(wm::kRequestStreamFrom, 0, prompt.music ? 1 : 0, prompt.subject);
      break;
    case chat::PromptKind::Download:
      m_window.Send(wm::kQueueDownload, 0, 0, prompt.subject);
      break;
  }
}

// The chat area of the text pane: system lines, questions with their answer
// links, recognised speech, the currently-speaking line, received chat
// lines, the history, and what the window does when members arrive and
// leave. The questions the window asks are kept here by id; an answer link
// acts only on a question that still waits.
#include <QDesktopServices>
#include <QDockWidget>
#include <QUrl>

#include "client/content/CMoreMsgDlg.h"
#include "client/content/CTextDlg.h"
#include "client/content/rules/CChatHistory.h"
#include "client/content/rules/ChatFormat.h"
#include "client/core/MeetingDispatcher.h"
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
  SetCommandHandler(Command::MessageHistory, [this] {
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
  // The dispatcher gave the line's notice already.
  const std::string line = chat::ChatLine(sender, std::time(nullptr), text);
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
    sys::MutexLock guard(m_asrTextMutex);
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
  sys::MutexLock guard(m_asrTextMutex);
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

void CVideoConferenceMainFrame::refreshMemberViews() {
  // The member list and its count follow the state here; the file dialog's
  // list through the member hook of its part.
  if (m_userListView) m_userListView->Dialog()->Refresh(static_cast<int>(m_core->State().MemberCount()));
  UpdateUserInfoTitle();
  RefreshCommandStates();
}

void CVideoConferenceMainFrame::MeetingChanged(Change what) {
  const MeetingState& state = m_core->State();
  switch (what) {
    case Change::Members: {
      // The dispatcher keeps the list and greets arrivals; the chat's targets
      // and the later parts' hook follow it here.
      std::vector<std::string> now;
      for (const UserListEntry& e : state.Members()) now.push_back(e.name);
      CTextDlg* dialog = TextDialog();
      for (const std::string& name : m_shownMembers)
        if (std::find(now.begin(), now.end(), name) == now.end()) {
          if (dialog && name != m_userName) dialog->RemoveTarget(name);
          if (m_memberHook && name != m_userName) m_memberHook(name, false);
        }
      for (const std::string& name : now)
        if (std::find(m_shownMembers.begin(), m_shownMembers.end(), name) == m_shownMembers.end() &&
            name != m_userName) {
          if (dialog) dialog->AddTarget(name);
          if (m_memberHook) m_memberHook(name, true);
        }
      m_shownMembers = std::move(now);
      refreshMemberViews();
      filesMembersChanged();
      break;
    }
    case Change::SharedFiles:
      filesListChanged();
      break;
    case Change::Role:
      m_isChairman = state.IsChairman() ? 1 : 0;
      SetStatusPaneText(ConferenceCore::kUserPane, UserPaneText(m_userName, m_isChairman != 0));
      RefreshCommandStates();
      break;
    case Change::Speaking:
      SetSpeaking(state.IsSpeaking());
      break;
    case Change::Mode:
      m_conferenceMode = state.ConferenceMode();
      RefreshCommandStates();
      break;
    case Change::Parameters: {
      const MeetingFlags flags = state.Flags();
      m_soundPrompts = flags.messageSound != 0;
      m_textNoticesAllowed = flags.messageBoxes;
      break;
    }
    default:
      break;
  }
}

// --- ChatHost

std::string CVideoConferenceMainFrame::OwnUserName() { return m_userName; }

bool CVideoConferenceMainFrame::SendChat(const std::string& target, const std::string& text,
                                         const CharFormat& format) {
  return m_core->Dispatcher().SendChat(target, text, format);
}

void CVideoConferenceMainFrame::AddToHistory(const std::string& line) { m_chatHistory->AddMessage(line); }

void CVideoConferenceMainFrame::ShowSystemText(const std::string& text) { appendSystemLine(text); }

void CVideoConferenceMainFrame::SetSystemMessagesOn(bool on) { m_systemMessagesOn = on; }

void CVideoConferenceMainFrame::SendFileCommand() { RunCommand(Command::SendFile); }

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
  const std::vector<std::string> pending = m_core->State().PendingSpeakRequests();
  if (prompt.kind == chat::PromptKind::Speak &&
      std::find(pending.begin(), pending.end(), prompt.subject) == pending.end()) {
    m_promptAnswers.erase(prompt.id);
    return std::nullopt;
  }
  return prompt;
}

void CVideoConferenceMainFrame::ShowQueuedPrompt(const chat::Prompt& prompt) {
  AppendSystemMessage(prompt);
  ShowPopupNotice(prompt.text + "请点击聊天窗中的 同意/不同意");
}

void CVideoConferenceMainFrame::PromptRefused(const chat::Prompt& prompt) {
  auto it = m_promptAnswers.find(prompt.id);
  if (it == m_promptAnswers.end()) return;
  auto answer = std::move(it->second);
  m_promptAnswers.erase(it);
  answer(false);
}

void CVideoConferenceMainFrame::PromptAgreed(const chat::Prompt& prompt) {
  // A question of the dispatcher: its answer sends what the grant needs.
  if (auto it = m_promptAnswers.find(prompt.id); it != m_promptAnswers.end()) {
    auto answer = std::move(it->second);
    m_promptAnswers.erase(it);
    answer(true);
    return;
  }
  switch (prompt.kind) {
    case chat::PromptKind::Speak:
      m_window.Send(wm::kGrantSpeak, 0, 0, prompt.subject);
      break;
    case chat::PromptKind::Chairman:
      m_window.Send(wm::kGrantChairman, 0, 0, prompt.subject);
      break;
    case chat::PromptKind::SignIn:  // answered only through its question's callback
      break;
    case chat::PromptKind::Stream:
      m_window.Send(wm::kRequestStreamFrom, 0, prompt.music ? 1 : 0, prompt.subject);
      break;
    case chat::PromptKind::Download:
      m_window.Send(wm::kQueueDownload, 0, 0, prompt.subject);
      break;
  }
}

// Notices and requests between members: the popup notice with its sound,
// requests to speak, for the chairman role and to sign in (in the chat or
// in a question box, as the settings say), their answers, stream offers,
// the own requests to speak and for the role, the instant notice and the
// meeting parameters' message settings, the start of the own screen share.
#include <utility>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "client/content/CTextDlg.h"
#include "client/core/MeetingDispatcher.h"
#include "client/settings/CClientSettings.h"
#include "client/shell/CDoModelDlg.h"
#include "client/shell/CPopupNotice.h"
#include "client/shell/CUserControlView.h"
#include "client/shell/CVideoConferenceMainFrame.h"
#include "client/shell/NoticeSound.h"
#include "common/util/CLogFile.h"
#include "common/util/ProgramFolder.h"
#include "ui/MessageWindow.h"
#include "ui/Prompter.h"

namespace {

const std::string* TextOf(ui::Message& m) { return m.Payload<std::string>(); }

// The ids whose handlers this part registers.
constexpr uint32_t kRequestMessages[] = {wm::kShowNoticeText,    wm::kGrantSpeak,     wm::kGrantChairman,
                                         wm::kRequestStreamFrom, wm::kStreamingOffer, wm::kAsrText,
                                         wm::kAsrSubtitle};

const char* const kNoChairmanToSpeak =
    "会议室无主席，不能申请发言（提示：自由模式下主席自动批准，主席控制模式下主席手动批准）";

}  // namespace

void CVideoConferenceMainFrame::registerRequestMessages() {
  auto withText = [this](uint32_t id, std::function<void(const std::string&)> handler, intptr_t result) {
    m_window.On(id, [handler = std::move(handler), result](ui::Message& m) {
      if (const std::string* text = TextOf(m)) handler(*text);
      return result;
    });
  };
  withText(
      wm::kShowNoticeText, [this](const std::string& t) { ShowNotice(t); }, 1);
  withText(
      wm::kGrantSpeak, [this](const std::string& t) { OnGrantSpeak(t); }, 1);
  withText(
      wm::kGrantChairman, [this](const std::string& t) { OnGrantChairman(t); }, 1);
  withText(
      wm::kAsrText, [this](const std::string& t) { ShowRecognisedSpeech(t); }, 1);
  withText(
      wm::kAsrSubtitle, [this](const std::string& t) { ShowSpeechNotice(t); }, 1);
  m_window.On(wm::kRequestStreamFrom, [this](ui::Message& m) {
    if (const std::string* name = TextOf(m)) OnRequestStreamFrom(*name, m.lParam != 0);
    return intptr_t{1};
  });
  m_window.On(wm::kStreamingOffer, [this](ui::Message& m) {
    OnStreamingOffer(m.wParam != 0);
    return intptr_t{1};
  });
}

void CVideoConferenceMainFrame::unregisterRequestMessages() {
  for (uint32_t id : kRequestMessages) m_window.On(id, [](ui::Message&) { return intptr_t{0}; });
}

// --- Notices

void CVideoConferenceMainFrame::ShowNotice(const std::string& text) {
  if (!m_textNoticesAllowed) return;
  openTextPane();
  ShowPopupNotice(text);
  if (m_soundPrompts && m_sound) m_sound->PlayAsync(ProgramFolder::ResolveResource("msg.wav"));
}

void CVideoConferenceMainFrame::ShowPopupNotice(const std::string& text) {
  std::erase_if(m_popups, [](const QPointer<CPopupNotice>& p) { return p.isNull(); });
  QRect work(0, 0, 1920, 1080);
  if (QScreen* screen = QGuiApplication::primaryScreen()) work = screen->availableGeometry();
  std::vector<ScreenRect> shown;
  for (const QPointer<CPopupNotice>& p : m_popups) shown.push_back({p->x(), p->y(), p->width(), p->height()});
  // The chat pane's "清空" and "发送" stay within reach: a notice that
  // would cover them goes above them, as above another notice.
  if (CTextDlg* chat = TextDialog(); chat && chat->isVisible())
    for (const char* name : {"1080", "1015"})
      if (auto* button = chat->findChild<QPushButton*>(name); button && button->isVisible()) {
        const QPoint origin = button->mapToGlobal(QPoint(0, 0));
        shown.push_back({origin.x(), origin.y(), button->width(), button->height()});
      }
  const ScreenRect at = PositionPopupNotice({work.x(), work.y(), work.width(), work.height()},
                                            CPopupNotice::kWidth, CPopupNotice::kHeight, shown);
  auto* popup = new CPopupNotice(QString::fromStdString(text));
  popup->ShowAt(QPoint(at.x, at.y));
  m_popups.emplace_back(popup);
  m_currentPopup = popup;
}

std::vector<CPopupNotice*> CVideoConferenceMainFrame::Popups() const {
  std::vector<CPopupNotice*> out;
  for (const QPointer<CPopupNotice>& p : m_popups)
    if (p) out.push_back(p.data());
  return out;
}

void CVideoConferenceMainFrame::ShowInstantNotice(const InstantNotice& notice) {
  // The dispatcher keeps the notice for newcomers and sends it to them.
  if (m_flowingNotice) m_flowingNotice(notice);
}

void CVideoConferenceMainFrame::ScreenShareStarted(const std::string& status) {
  if (SplitScreenSharing()) return;
  if (!m_screenShareAllowed) {
    PostSystemMessage(
        "本地屏幕共享权限已经关闭，如需开启请打开【系统设置】=>【本地权限设置】,打开本地屏幕共享权限");
    m_core->SendChairmanVideoSync(m_userName, 4, 0);
    return;
  }
  if (!m_shareBarShown) {
    m_shareBarShown = true;
    PostSystemMessage("已打开屏幕共享");
  }
  if (m_shareBar) m_shareBar(status);
}

// --- Requests of other members

void CVideoConferenceMainFrame::ShowRequestInChat(chat::PromptKind kind, const std::string& subject,
                                                  bool music, const std::string& text,
                                                  std::function<void(bool yes)> answer) {
  openTextPane();
  CTextDlg* dialog = TextDialog();
  if (!dialog) return;
  chat::Prompt prompt{m_nextPromptId++, kind, subject,
                      text.empty() ? chat::PromptText(kind, subject, music) : text, music};
  m_prompts[prompt.id] = prompt;
  if (answer) m_promptAnswers[prompt.id] = std::move(answer);
  if (kind == chat::PromptKind::Download) {
    dialog->SetFileOfferPending(true);
    AppendSystemMessage(prompt);
    ShowPopupNotice(prompt.text + "请点击聊天窗中的 同意接收");
  } else if (!dialog->PromptShown()) {
    dialog->SetPromptShown(true);
    AppendSystemMessage(prompt);
    ShowPopupNotice(prompt.text + "请点击聊天窗中的 同意/不同意");
  } else {
    dialog->QueuePrompt(prompt);
  }
}

void CVideoConferenceMainFrame::ShowRequest(Request kind, const std::string& requester,
                                            const std::string& text, std::function<void(bool yes)> answer) {
  // The dispatcher asks once per waiting requester and acts on the answer.
  switch (kind) {
    case Request::Speak:
      if (m_asks.speakRequest && TextDialog())
        ShowRequestInChat(chat::PromptKind::Speak, requester, false, {}, std::move(answer));
      else
        openRequestDialog(CDoModelDlg::kSpeak, "提示", text, requester, std::move(answer));
      break;
    case Request::ChairmanRole:
      if (m_asks.chairmanRequest && TextDialog())
        ShowRequestInChat(chat::PromptKind::Chairman, requester, false, {}, std::move(answer));
      else
        openRequestDialog(CDoModelDlg::kChairman, "提示", text, requester, std::move(answer));
      break;
    case Request::SignIn:
      if (m_asks.signIn && TextDialog())
        ShowRequestInChat(chat::PromptKind::SignIn, requester, false, {}, std::move(answer));
      else
        openRequestDialog(CDoModelDlg::kSignIn, "会议签到通知", "请问您是否参加当前会议的签到?", requester,
                          std::move(answer));
      break;
  }
}

void CVideoConferenceMainFrame::openRequestDialog(int kind, const std::string& caption,
                                                  const std::string& text, const std::string& requester,
                                                  std::function<void(bool yes)> answer) {
  auto* box = new CDoModelDlg(
      static_cast<CDoModelDlg::Kind>(kind), requester,
      [answer = std::move(answer)](CDoModelDlg::Kind, const std::string&, bool yes) mutable {
        // The box answers once.
        if (auto once = std::exchange(answer, nullptr)) once(yes);
      },
      this);
  box->SetText(caption, text);
  box->show();
  box->adjustSize();
  box->move(geometry().center() - box->rect().center());
  std::erase_if(m_requestDialogs, [](const QPointer<CDoModelDlg>& d) { return d.isNull(); });
  m_requestDialogs.emplace_back(box);
}

std::vector<CDoModelDlg*> CVideoConferenceMainFrame::RequestDialogs() const {
  std::vector<CDoModelDlg*> out;
  for (const QPointer<CDoModelDlg>& d : m_requestDialogs)
    if (d && d->isVisible()) out.push_back(d.data());
  return out;
}

// --- Answers

void CVideoConferenceMainFrame::OnGrantSpeak(const std::string& requester) {
  m_core->Dispatcher().GrantSpeak(requester);
}

void CVideoConferenceMainFrame::OnGrantChairman(const std::string& requester) {
  // The dispatcher sends the grant (byte 41 = 1) and ends the own role.
  m_core->Dispatcher().GrantChairman(requester);
}

void CVideoConferenceMainFrame::OnRequestStreamFrom(const std::string& name, bool music) {
  RestoreFullScreenVideo();
  ControlPacket p;
  p.operation = 6;
  p.type = 75;
  p.p41 = music ? 1 : 0;
  p.room = static_cast<uint8_t>(m_roomNumber);
  SetNameUtf8(p.nameA, m_userName);
  SetNameUtf8(p.nameB, name);
  m_core->SendRecord(ConferenceCore::Link::File, Bytes(p));
}

void CVideoConferenceMainFrame::StreamingOffer(const std::string& offerer, bool music) {
  m_streamOfferUser = offerer;
  OnStreamingOffer(music);
}

void CVideoConferenceMainFrame::OnStreamingOffer(bool music) {
  const std::string offerer = m_streamOfferUser;
  closeMovieViewer();
  if (!m_streamConfirm) {
    OnRequestStreamFrom(offerer, music);
    return;
  }
  if (m_asks.moviePlay && TextDialog()) {
    ShowRequestInChat(chat::PromptKind::Stream, offerer, music);
    return;
  }
  const std::string question = music ? "正在播放会议背景音乐" : offerer + "正在播放流媒体，是否播放";
  m_prompter.Ask("提示", question, [this, offerer, music](bool yes) {
    if (!yes) return;
    m_streamConfirm = false;  // later offers play without asking
    OnRequestStreamFrom(offerer, music);
  });
}

// --- The own requests

void CVideoConferenceMainFrame::SetSpeaking(bool on) {
  m_isSpeaking = on;
  if (m_userControlView) m_userControlView->Dialog()->SetSpeaking(on);
  RefreshCommandStates();
}

void CVideoConferenceMainFrame::askToSpeak() {
  // The dispatcher asks, sends the request (or gives the chairman the floor)
  // and tells the window of the floor through MeetingChanged.
  m_core->Dispatcher().RequestSpeak();
}

void CVideoConferenceMainFrame::OnRequestSpeak() { askToSpeak(); }

void CVideoConferenceMainFrame::OnSpeakButton() {
  const MeetingState& state = m_core->State();
  if (m_isSpeaking) {
    askToSpeak();
    return;
  }
  if (state.IsChairman() || m_conferenceMode == 0 || !state.ChairmanName().empty()) {
    if (m_shareTypeDialog) m_shareTypeDialog();
    return;
  }
  PostSystemMessage(kNoChairmanToSpeak);
}

void CVideoConferenceMainFrame::OnRequestChairman() { m_core->Dispatcher().RequestChairman(); }

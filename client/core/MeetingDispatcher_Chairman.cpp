// The chairman role, the floor and the conference mode: the records that
// give, end and ask for the role and the floor, the mode and the meeting
// parameters, the room's state for a newcomer, and the requests and
// answers between members.
#include "client/core/ConferenceCore.h"
#include "client/core/MeetingContent.h"
#include "client/core/MeetingDispatcher.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CLogFile.h"
#include "ui/MessageWindow.h"

namespace {

constexpr char kOneChairman[] = "一个会议室里面只能由一位主席，已自动退出当前的主席权限";
constexpr char kAdminTookChairman[] = "会议管理员登陆，您的主席权限被取消";
constexpr char kSilenceOn[] = "会议室设置为静音检测模式";
constexpr char kSilenceOff[] = "会议室关闭了静音检测模式";
constexpr char kNoChairmanToSpeak[] =
    "会议室无主席，不能申请发言（提示：自由模式下主席自动批准，主席控制模式下主席手动批准）";

}  // namespace

// --- The role -----------------------------------------------------------------

void MeetingDispatcher::SetChairman(bool on) {
  // The right changes before the list shows it: a reader on another thread
  // that sees the own role byte sees the right that goes with it.
  m_state.SetChairmanFlag(on);
  const std::string own = ownName();
  for (const UserListEntry& e : m_state.Members()) {
    if (e.name != own)
      m_core.SendNewcomerVideoState(e.name, own, Medium::Chairman, on ? 1 : 0);
    else
      m_state.SetMemberByte(own, MemberByte::Role, on ? 1 : 0);
  }
  setUserPane(on ? "(主席)" : "(观众)");
  changed(WindowEffects::Change::Role);
  changed(WindowEffects::Change::Members);
}

void MeetingDispatcher::stopSplitScreenSync() {
  if (!m_state.SplitScreenSync()) return;
  m_state.SetSplitScreenSync(false);
  m_state.SetSplitScreenSharing(false);
  m_effects.SetSplitScreenSharing(false);
}

void MeetingDispatcher::onOnlyOneChairman(const Packet& p) {
  // The server gave the other chairman's number: the senior one (the lower
  // number) stays.
  if (m_state.OwnUserId() <= p.value) return;
  const std::string own = ownName();
  if (!own.empty() && own == m_state.RoomCreator()) {
    // The room's creator keeps the role and takes the room's right.
    m_core.SendControl(ControlType::AdminCancelsChairman, {.room = true, .nameB = own});
    return;
  }
  SetChairman(false);
  m_effects.ShowNotice(kOneChairman);
  stopSplitScreenSync();
}

void MeetingDispatcher::onAdminCancelsChairman() {
  m_effects.ShowNotice(kAdminTookChairman);
  m_effects.LeaveTopmost();
  SetChairman(false);
  stopSplitScreenSync();
}

void MeetingDispatcher::onChairmanReply(const Packet& p) {
  // Only a grant gives the role (the server moves the room's right on the
  // same byte).
  if (p.p41 == 0) return;
  SetChairman(true);
  m_effects.LeaveTopmost();
  m_effects.ShowNotice(" 您已经有主席权限");
}

void MeetingDispatcher::onChairmanRequest(const Packet& p) {
  const std::string requester = GetNameUtf8(p.nameB);
  if (requester.empty()) return;
  m_effects.LeaveTopmost();
  const std::string text = "用户" + requester + " 请求主席权限，您确定后主席权限将赋予对方，您将失去主席权限";
  m_effects.ShowRequest(WindowEffects::Request::ChairmanRole, requester, text,
                        guarded([this, requester](bool yes) {
                          if (yes) GrantChairman(requester);
                        }));
}

void MeetingDispatcher::GrantChairman(const std::string& requester) {
  if (!m_state.IsChairman()) return;
  // A grant carries 1: the server hands the room's right over on it.
  m_core.SendChairmanReply(requester, 1);
  SetChairman(false);
}

void MeetingDispatcher::RequestChairman() {
  if (m_state.IsChairman()) {
    m_effects.ShowMessage("已经是主席,不用再申请", "提示");
    return;
  }
  if (m_state.ChairmanName().empty()) {
    m_effects.AppendSystemMessage("会议室无主席，不能申请主席权限");
    return;
  }
  m_effects.Ask("是否向主席申请控制", guarded([this](bool yes) {
                  if (yes)
                    m_core.SendControl(ControlType::ChairmanRequest, {.room = true, .nameB = ownName()});
                }));
}

// --- The floor ----------------------------------------------------------------

void MeetingDispatcher::onSpeakRequest(const Packet& p) {
  const std::string requester = GetNameUtf8(p.nameB);
  if (requester.empty()) return;
  m_effects.LeaveTopmost();
  // One question per waiting requester.
  if (!m_state.AddPendingSpeakRequest(requester)) return;
  const std::string text = "用户" + requester + " 请求发言，是否同意其发言？";
  m_effects.ShowRequest(WindowEffects::Request::Speak, requester, text, guarded([this, requester](bool yes) {
                          m_state.RemovePendingSpeakRequest(requester);
                          if (yes) GrantSpeak(requester);
                        }));
}

void MeetingDispatcher::GrantSpeak(const std::string& requester) { m_core.SendSpeakReply(requester); }

void MeetingDispatcher::setOwnSpeaking(bool on) {
  m_state.SetSpeaking(on);
  changed(WindowEffects::Change::Speaking);
}

void MeetingDispatcher::onSpeakReply() {
  m_effects.LeaveTopmost();
  m_effects.ShowNotice(" 您已经取得发言权");
  m_effects.AppendSystemMessage("您已经取得发言权，正在发言");
  const bool chairman = m_state.IsChairman();
  setUserPane(chairman ? "(主席)" : "(主讲)");
  setOwnSpeaking(true);
  const std::array<bool, 4> media = m_state.SpeakMedia();  // audio, video, documents, screen
  // Sharing the own screen or documents ends the watching of another's.
  if (media[3]) {
    const auto screens = m_state.Subscriptions(Subscription::Screen);
    if (!screens.empty()) {
      m_core.SendChairmanVideoSync(screens.front(), Medium::Screen, 0);
      m_state.RemoveSubscription(Subscription::Screen, screens.front());
      m_state.SetMemberByte(screens.front(), MemberByte::Screen, 0);
    }
  }
  if (media[2]) {
    const auto shares = m_state.Subscriptions(Subscription::Share);
    if (!shares.empty()) {
      m_core.SendChairmanVideoSync(shares.front(), Medium::Documents, 0);
      m_state.RemoveSubscription(Subscription::Share, shares.front());
      content().ClearPage();
      m_state.SetMemberByte(shares.front(), MemberByte::Documents, 0);
    }
  }
  const std::string own = ownName();
  // Audio always, then video, screen and documents as chosen.
  m_core.SendChairmanVideoSync(own, Medium::Audio, 1);
  if (media[1]) m_core.SendChairmanVideoSync(own, Medium::Video, 1);
  if (media[3]) m_core.SendChairmanVideoSync(own, Medium::Screen, 1);
  if (media[2]) m_core.SendChairmanVideoSync(own, Medium::Documents, 1);
  changed(WindowEffects::Change::Members);
}

void MeetingDispatcher::RequestSpeak(std::array<bool, 4> media) {
  if (m_state.IsSpeaking()) {
    m_effects.Ask("是否确定取消发言？", guarded([this](bool yes) {
                    if (!yes) return;
                    const std::string own = ownName();
                    for (uint8_t medium : {Medium::Audio, Medium::Video, Medium::Documents, Medium::Screen})
                      m_core.SendChairmanVideoSync(own, medium, 0);
                    setOwnSpeaking(false);
                    m_state.SetSpeakMedia({true, false, false, false});
                    m_effects.AppendSystemMessage("您已经取消自己的发言权");
                    setUserPane(m_state.IsChairman() ? "(主席)" : "(观众)");
                  }));
    return;
  }
  media[0] = true;
  m_state.SetSpeakMedia(media);
  if (m_state.IsChairman()) {
    GrantSpeak(ownName());
    return;
  }
  const std::string chairman = m_state.ChairmanName();
  if (chairman.empty()) {
    m_effects.AppendSystemMessage(kNoChairmanToSpeak);
    return;
  }
  const char* question = m_state.ConferenceMode() == 1 ? "是否向主席申请发言"
                                                       : "是否向主席申请发言？自由模式下主席自动允许用户发言";
  m_effects.Ask(question, guarded([this, chairman](bool yes) {
                  if (yes) sendSpeakRequest(chairman);
                }));
}

void MeetingDispatcher::sendSpeakRequest(const std::string& chairman) {
  m_core.SendControl(ControlType::SpeakRequest,
                     {.room = true, .nameA = chairman, .p40 = 1, .p41 = 1, .nameB = ownName()});
}

void MeetingDispatcher::RequestSpeakWith(const speakrequest::Choice& choice) {
  using speakrequest::Step;
  const speakrequest::Plan plan =
      speakrequest::PlanRequest({.chairman = m_state.IsChairman(),
                                 .mode = m_state.ConferenceMode(),
                                 .screenShared = !m_state.Subscriptions(Subscription::Screen).empty(),
                                 .documentShared = !m_state.Subscriptions(Subscription::Share).empty(),
                                 .chairmanName = m_state.ChairmanName()},
                                choice);
  switch (plan.step) {
    case Step::Refuse:
      m_effects.ShowMessage(plan.refusal, "提示");
      return;
    case Step::Close:
      return;
    case Step::StartNow: {
      const std::string own = ownName();
      for (uint8_t medium : plan.media) m_core.SendChairmanVideoSync(own, medium, 1);
      m_state.SetSpeakMedia(choice.Flags());
      setOwnSpeaking(true);
      m_effects.AppendSystemMessage(speakrequest::kFloorTaken);
      return;
    }
    case Step::AskChairman:
      m_effects.Ask(speakrequest::kAskChairman, guarded([this, chairman = plan.chairman, choice](bool yes) {
                      if (!yes) return;
                      sendSpeakRequest(chairman);
                      m_state.SetSpeakMedia(choice.Flags());
                    }));
      return;
  }
}

// --- Modes and parameters -----------------------------------------------------

void MeetingDispatcher::ShowConferenceModeText() {
  m_effects.SetStatusPaneText(kStatusModePane, m_state.ConferenceMode() == 1 ? "主席模式" : "自由模式");
}

void MeetingDispatcher::onModeChange(const Packet& p) {
  std::string text;
  if (p.p40 == 0 || p.p40 == 1) {
    m_state.SetConferenceMode(p.p40);
    text = p.p40 == 0 ? "现在的工作模式更改成自由模式" : "现在的工作模式更改成主席控制模式";
  }
  m_effects.ShowNotice(text);
  ShowConferenceModeText();
  changed(WindowEffects::Change::Mode);
}

void MeetingDispatcher::SetFreeMode() {
  if (m_state.ConferenceMode() == 0) {
    m_effects.ShowMessage("现在会议室已经是自由模式", "提示");
    return;
  }
  m_effects.Ask("是否采用自由模式", guarded([this](bool yes) {
                  if (!yes) return;
                  m_core.SendControl(ControlType::ModeChange, {.room = true, .p40 = 0, .nameB = ownName()});
                  m_state.SetConferenceMode(0);
                  ShowConferenceModeText();
                  changed(WindowEffects::Change::Mode);
                }));
}

void MeetingDispatcher::SetChairmanControlMode() {
  if (m_state.ConferenceMode() == 1) return;
  m_core.SendControl(ControlType::ModeChange, {.room = true, .p40 = 1, .nameB = ownName()});
  m_state.SetConferenceMode(1);
  ShowConferenceModeText();
  changed(WindowEffects::Change::Mode);
}

void MeetingDispatcher::onSilenceDetection(const Packet& p) {
  const bool on = PackedDigit(p.p40, 1) != 0;
  m_state.SetVoiceDetection(on);
  m_effects.VoiceDetectionChanged(on);
  m_effects.AppendSystemMessage(on ? kSilenceOn : kSilenceOff);
}

void MeetingDispatcher::onMeetingParameters(const uint8_t* record, size_t size) {
  MeetingParametersMessage m;
  if (!Parse(record, size, m)) return;
  const MeetingParameters& v = m.parameters;
  MeetingFlags flags = m_state.Flags();
  flags.messageSound = PackedDigit(v.soundMode, 0);
  flags.interactiveAnnotation = PackedDigit(v.soundMode, 2);
  const int detection = PackedDigit(v.soundMode, 1);
  if (m_state.IsChairman()) {
    // The chairman's own microphone is not gated; its records carry the value.
    flags.silenceDetection = detection;
    m_state.SetVoiceDetection(false);
    m_effects.VoiceDetectionChanged(false);
  } else {
    m_state.SetVoiceDetection(detection != 0);
    m_effects.VoiceDetectionChanged(detection != 0);
  }
  if (detection != 0) m_effects.AppendSystemMessage(kSilenceOn);
  m_state.SetConferenceMode(v.controlMode != 0 ? 1 : 0);
  flags.recordingAllowed = v.recordMode != 0;
  // Unset (negative): the room keeps its message settings. Any digit set
  // shows the boxes; the stream-confirmation and audience-polling digits
  // belong to the chairman's dialog, not to the members that receive them.
  if (v.msgMode >= 0) flags.messageBoxes = v.msgMode != 0;
  m_state.SetFlags(flags);
  ShowConferenceModeText();
  changed(WindowEffects::Change::Parameters);
  changed(WindowEffects::Change::Mode);
}

// --- Resets -------------------------------------------------------------------

void MeetingDispatcher::onCloseAllSwitched() {
  CloseAllSubscriptions();
  m_state.SetChairmanFlag(false);
  m_effects.ResetRemoteVideoTitles();
  m_effects.ShowNotice("主席一键关闭所有用户切换的数据");
  setUserPane("(观众)");
  changed(WindowEffects::Change::Role);
}

void MeetingDispatcher::CloseAllSwitched() {
  if (!m_state.IsChairman()) return;
  m_effects.Ask("是否全部取消其他用户的控制权限", guarded([this](bool yes) {
                  if (!yes) return;
                  CloseAllSubscriptions();
                  m_core.SendControl(ControlType::CloseAllSwitched, {.room = true, .nameB = ownName()});
                }));
}

void MeetingDispatcher::onResetRemoteVideos(const Packet& p) {
  // The chairman's (its name at 44) only.
  if (!isChairmanName(GetNameUtf8(p.nameB))) return;
  CloseAllRemoteVideos();
  m_state.SetChairmanFlag(false);
  m_effects.ResetRemoteVideoTitles();
  changed(WindowEffects::Change::Role);
}

// --- A newcomer ---------------------------------------------------------------

void MeetingDispatcher::SendStateToNewUser(const std::string& newcomer) {
  if (!m_state.IsChairman()) return;
  const std::string own = ownName();
  m_core.SendNewcomerVideoState(newcomer, own, Medium::Chairman, 1);
  const bool split = m_state.SplitScreenSharing();
  for (const UserListEntry& e : m_state.Members()) {
    if (e.state[MemberByte::Audio]) {
      if (e.name == own) m_state.SetMicrophoneOn(true);
      m_core.SendNewcomerVideoState(newcomer, e.name, Medium::Audio, 1);
    }
    if (e.state[MemberByte::Documents]) m_core.SendNewcomerVideoState(newcomer, e.name, Medium::Documents, 1);
    if (e.state[MemberByte::Video] && split)
      m_core.SendNewcomerMediaState(newcomer, e.name, Medium::Video, 1, 255);
    if (e.state[MemberByte::Screen]) {
      m_core.SendNewcomerVideoState(newcomer, e.name, Medium::Screen, 1);
      if (e.name == own) m_state.SetOwnScreenShared(true);
    }
  }
  if (!split) return;
  for (int slot = 0; slot < m_state.VideoWindowCount(); ++slot) {
    const auto w = m_state.VideoWindow(slot);
    if (w && w->enabled && !w->user.empty())
      m_core.SendNewcomerMediaState(newcomer, w->user, Medium::Video, 1, static_cast<uint8_t>(slot));
  }
}

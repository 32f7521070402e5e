// The control dispatcher's entry (the length, room and chairman tests before
// any effect, then one case per type), the members' arrival and departure,
// the user numbers and the dispatcher's timers.
#include "client/core/MeetingDispatcher.h"

#include <cassert>
#include <cstdlib>

#include "client/core/ConferenceCore.h"
#include "client/core/MeetingContent.h"
#include "client/core/MeetingMedia.h"
#include "client/core/TransferFiles.h"
#include "common/records/ProtocolRecords.h"
#include "common/util/CLogFile.h"
#include "kernel/CZqKernel_String.h"
#include "ui/MessageWindow.h"

MeetingDispatcher::MeetingDispatcher(ConferenceCore& core, ui::MessageWindow& window, WindowEffects& effects,
                                     CLogFile& log)
    : m_core(core),
      m_window(window),
      m_effects(effects),
      m_log(log),
      m_state(core.State()),
      m_noMedia(std::make_unique<MeetingMedia>()),
      m_noContent(std::make_unique<MeetingContent>()),
      m_files(std::make_unique<TransferFiles>()) {}

MeetingDispatcher::~MeetingDispatcher() = default;

void MeetingDispatcher::SetMedia(MeetingMedia* media) {
  assert(!m_core.ThreadsMayRun() && "the media are set before the core's threads start");
  m_media = media;
}

void MeetingDispatcher::Shutdown() {
  m_window.KillTimer(kForcedCloseTimer);
  m_window.KillTimer(kPollingTimer);
  m_alive.reset();
}

std::string MeetingDispatcher::ownName() const { return m_state.UserName(); }

void MeetingDispatcher::changed(WindowEffects::Change what) {
  onWindow([this, what] { m_effects.MeetingChanged(what); });
}

void MeetingDispatcher::onWindow(std::function<void()> task) {
  if (m_window.OnWindowThread())
    task();
  else
    m_core.RunOnWindow(std::move(task));
}

bool MeetingDispatcher::isChairmanName(const std::string& name) const {
  return !name.empty() && m_state.MemberByte(name, MemberByte::Role) == 1;
}

void MeetingDispatcher::setUserPane(const char* role) {
  m_effects.SetStatusPaneText(ConferenceCore::kUserPane, "用户: " + ownName() + role);
}

bool MeetingDispatcher::OnTimer(uint32_t timerId) {
  if (timerId != kForcedCloseTimer) return false;
  m_window.KillTimer(kForcedCloseTimer);
  m_effects.ForcedClose();
  return true;
}

// --- Entry --------------------------------------------------------------------

void MeetingDispatcher::OnControlPacket(const uint8_t* record, size_t size) {
  ControlPacket p;
  if (!Parse(record, size, p)) return;
  const ControlType type = p.controlType();
  // Byte 42 is the low byte of the sender's room, as the server writes it.
  if (IsRoomChecked(type) && p.room != static_cast<uint8_t>(m_state.Room() & 0xFF)) return;
  if (NeedsChairman(type) && !m_state.IsChairman()) return;
  switch (type) {
    case ControlType::AssignUserId:
      return onAssignUserId(record, size);
    case ControlType::UserLoggedIn:
      return onUserText(record, size, true);
    case ControlType::UserLoggedOut:
      return onUserText(record, size, false);
    case ControlType::ChatText:
      return onChat(record, size);
    case ControlType::OnlyOneChairman:
      return onOnlyOneChairman(p);
    case ControlType::ChairmanVideoSync:
      return onChairmanVideoSync(p);
    case ControlType::VideoSlotSync:
      return onVideoSlotSync(p);
    case ControlType::UserStateUpdate:
      return onUserStateUpdate(p);
    case ControlType::NewcomerState:
      return OnUserMediaSwitch(GetNameUtf8(p.nameA), p.p40, p.p41, p.p43, false);
    case ControlType::MediaSendSwitch:
      return onMediaSendSwitch(p);
    case ControlType::OwnVideoRequest:
      return onOwnVideoRequest(p);
    case ControlType::RemoteControl:
      return onRemoteControl(p);
    case ControlType::ScreenShareRequest:
      return onScreenShareRequest(p);
    case ControlType::ScreenShareReply:
      return onScreenShareReply();
    case ControlType::SpeakRequest:
      return onSpeakRequest(p);
    case ControlType::SpeakReply:
      return onSpeakReply();
    case ControlType::ChairmanRequest:
      return onChairmanRequest(p);
    case ControlType::WaitingListQuery:
      return onWaitingListQuery(p);
    case ControlType::ResetRemoteVideos:
      return onResetRemoteVideos(p);
    case ControlType::AdminCancelsChairman:
      return onAdminCancelsChairman();
    case ControlType::ChairmanReply:
      return onChairmanReply(p);
    case ControlType::SilenceDetection:
      return onSilenceDetection(p);
    case ControlType::ModeChange:
      return onModeChange(p);
    case ControlType::MeetingParametersMessage:
      return onMeetingParameters(record, size);
    case ControlType::CloseAllSwitched:
      return onCloseAllSwitched();
    case ControlType::ViewSync:
      return onViewSync(p);
    case ControlType::SubtitleControl:
    case ControlType::PollingControl:
    case ControlType::RemotePtzControl:
      return onVideoWindowControl(p);
    case ControlType::SignInNotice:
    case ControlType::SignInReply:
      return onSignIn(p);
    case ControlType::RemoveUser:
      return onRemoveUser();
    case ControlType::InstantNotice:
      return onInstantNotice(record, size);
    case ControlType::RoomContent:
    case ControlType::NoteRequest:
    case ControlType::RemoteVideoSettingsRequest:
    case ControlType::RemoteVideoSettingsReply:
    case ControlType::RemoteVideoSettingsApply:
    case ControlType::RemoteAudioSettingsRequest:
    case ControlType::RemoteAudioSettingsReply:
    case ControlType::RemoteAudioSettingsApply:
      return onContentText(record, size);
    case ControlType::AdminMessage:
      return onAdminMessage(record, size);
    case ControlType::VoteControl:
      return onVoteControl(record, size);
    case ControlType::UserListChange:
      return onUserListChange(p);
    case ControlType::RoomList: {
      ControlPacketEx entry;
      if (p.p41 == 0 && Parse(record, size, entry)) m_effects.RoomOnlineCount(entry.roomId, p.p40);
      return;
    }
    case ControlType::RemoteInput:
      return onRemoteInput(record, size);
    case ControlType::RoomJoin:
      return onRoomChangeAnswer(p);
    case ControlType::WaitingRoomAnswer:
      return onWaitingRoomAnswer(p);
    default:
      return;
  }
}

// --- Identity and members -----------------------------------------------------

void MeetingDispatcher::onAssignUserId(const uint8_t* record, size_t size) {
  ControlTextPacket t;
  if (!Parse(record, size, t)) return;
  const long parsed = std::strtol(t.text, nullptr, 10);
  const int32_t number = static_cast<int32_t>(std::clamp<long>(parsed, INT32_MIN, INT32_MAX));
  const int32_t before = m_state.OwnUserId();
  m_state.SetOwnUserId(number);
  roomChangeRegistered();
  m_effects.StartupStepDone(6);
  const std::string own = ownName();
  MediaHeader afterId(MediaOp::AudioAfterUserId, MediaKind::Audio);
  SetNameUtf8(afterId.nameA, own);
  m_core.SendRecord(ConferenceCore::Link::Audio, Bytes(afterId));
  m_state.SetUserId(own, number);
  // The members heard this client's state before it had a number (the
  // server lists them before it assigns one): the first number is told to
  // the room too, as a changed one is.
  if (before == -1 || before != number)
    m_core.SendUserStateUpdate("", own, m_state.VideoDeviceOk() ? 1 : 0, m_state.AudioDeviceOk() ? 1 : 0);
  changed(WindowEffects::Change::Members);
}

void MeetingDispatcher::onUserText(const uint8_t* record, size_t size, bool loggedIn) {
  ControlTextPacket t;
  if (!Parse(record, size, t)) return;
  const std::string name = GetNameUtf8(t.text);
  if (name.empty()) return;
  // Moving to another room, the server drops this client's name in the old
  // one: nothing of it is left here to drop.
  if (!loggedIn && m_roomChange && m_roomChange->moving && name == ownName()) return;
  loggedIn ? ShowUserLoggedIn(name) : ShowUserLoggedOut(name);
}

void MeetingDispatcher::ShowUserLoggedIn(const std::string& name) {
  const std::string own = ownName();
  UserListEntry entry{name, {}};
  const bool self = name == own;
  if (self) {
    entry.state[MemberByte::Role] = m_state.IsChairman() ? 1 : 0;
    entry.state[MemberByte::CameraOk] = m_state.VideoDeviceOk() ? 1 : 0;
    entry.state[MemberByte::MicrophoneOk] = m_state.AudioDeviceOk() ? 1 : 0;
  }
  // A registration again (after a reconnect) lists the members once more:
  // a member already listed is not greeted twice. A member who comes back
  // before its old session was seen to end has lost its notice window, so
  // the notice still goes to it.
  if (!m_state.InsertMember(std::move(entry))) {
    if (!self) resendNotice(name);
    return;
  }
  changed(WindowEffects::Change::Members);
  if (self) return;
  m_effects.AppendSystemMessage(name + " 已经登陆");
  m_core.SendUserStateUpdate(name, own, m_state.VideoDeviceOk() ? 1 : 0, m_state.AudioDeviceOk() ? 1 : 0);
  // The newcomer learns who is chairman before the chairman's layout
  // records, which it takes only from the chairman in its list.
  SendStateToNewUser(name);
  if (m_state.IsChairman()) {
    if (m_state.ConferenceMode() == 1) {
      const int model = m_state.LayoutModel();
      if (model >= 101 && model <= 115) m_core.SendViewSyncTo(model, name);
      m_core.SendViewSyncTo(m_state.ActiveLayout(), name);
    } else {
      m_core.SendViewSyncTo(ConferenceCore::kAllPanesCode, name);
    }
    media().AnnounceMovie(name);
  }
  resendNotice(name);
  content().MemberArrived(name);
}

void MeetingDispatcher::resendNotice(const std::string& name) {
  // Only while the notice shows here: one that has ended is not revived.
  if (m_state.IsChairman() && m_state.NoticeShown() && !m_state.LastNotice().text.empty())
    SendInstantNoticeTo(name);
}

void MeetingDispatcher::ShowUserLoggedOut(const std::string& name) {
  // The state is complete before the window hears of the departure.
  if (forgetMember(name)) m_effects.AppendSystemMessage(name + " 已经退出");
  changed(WindowEffects::Change::Members);
}

bool MeetingDispatcher::forgetMember(const std::string& name) {
  const bool listed = m_state.RemoveMember(name);
  m_state.RemoveUserId(name);
  {
    // Its unfinished page image goes with it.
    sys::MutexLock guard(m_pageLock);
    if (auto it = m_pages.find(CZqKernel_String::UTF82Ansi(name)); it != m_pages.end()) erasePageLocked(it);
  }
  CloseUserVideo(name);
  for (Subscription kind :
       {Subscription::Audio, Subscription::Video, Subscription::Screen, Subscription::Share})
    m_state.RemoveSubscription(kind, name);
  // A control of this desktop, or by this client, ends with its other member.
  if (m_state.DesktopController() == name) EndDesktopControl();
  if (m_state.PendingControlRequest() == name) m_state.SetPendingControlRequest({});
  if (m_state.ControlledUser() == name) {
    m_state.SetControlledUser({});
    m_effects.RemoteControlGranted({});
  }
  if (m_state.WatchedScreenUser() == name) {
    m_effects.RestoreFullScreenVideo();
    m_state.SetWatchedScreenUser({});
    m_effects.ScreenViewerReset();
  }
  return listed;
}

void MeetingDispatcher::onUserListChange(const Packet& p) {
  const std::string name = GetNameUtf8(p.nameA);
  if (name.empty()) return;
  if (p.p40 == 1) {
    ShowUserLoggedOut(name);
    return;
  }
  if (p.p40 != 0) return;
  if (p.value >= 0) m_state.SetUserId(name, p.value);
  SendStateToNewUser(name);
  if (m_state.IsChairman()) media().AnnounceMovie(name);
  UserListEntry entry{name, {}};
  entry.state[MemberByte::CameraOk] = entry.state[MemberByte::MicrophoneOk] =
      entry.state[MemberByte::Announced] = 1;
  if (m_state.InsertMember(std::move(entry))) {
    content().MemberArrived(name);
    m_effects.AppendSystemMessage(name + " 已经登陆");
  }
  changed(WindowEffects::Change::Members);
}

void MeetingDispatcher::onUserStateUpdate(const Packet& p) {
  const std::string name = GetNameUtf8(p.nameA);
  if (name.empty()) return;
  updateUserDeviceState(name, p.p41 != 0, p.p40 != 0);
  // A member that has no number yet sends -1: nothing is stored then.
  if (p.value >= 0) m_state.SetUserId(name, p.value);
  changed(WindowEffects::Change::Members);
}

void MeetingDispatcher::UpdateUserDeviceState(const std::string& name, bool videoOk, bool audioOk) {
  if (!m_state.FindMember(name)) return;
  updateUserDeviceState(name, videoOk, audioOk);
  changed(WindowEffects::Change::Members);
}

void MeetingDispatcher::updateUserDeviceState(const std::string& name, bool videoOk, bool audioOk) {
  if (!m_state.SetMemberByte(name, MemberByte::CameraOk, videoOk ? 1 : 0)) return;
  m_state.SetMemberByte(name, MemberByte::MicrophoneOk, audioOk ? 1 : 0);
  if (!videoOk) {
    m_state.SetMemberByte(name, MemberByte::Video, 0);
    CloseUserVideo(name);
  }
}

// The room change during a meeting. The server is asked for the new room on
// the control connection and decides it as it decides a login's room
// (password, lock, capacity, dates, approval). Refused, the client stays
// where it is and the window hears why. Admitted, the client leaves the
// room it was in as a member who goes: it takes no stream of the old room
// any more, lists none of its members and keeps none of its chairman's
// state; then it registers again and the new room's members arrive as at
// the first entry.
#include "client/core/ConferenceCore.h"
#include "client/core/MeetingDispatcher.h"
#include "client/protocol/LoginPhase.h"
#include "common/util/CLogFile.h"
#include "kernel/CZqKernel_String.h"

bool MeetingDispatcher::RequestRoomChange(RoomChoice choice) {
  const auto now = std::chrono::steady_clock::now();
  if (m_roomChange && !m_roomChange->moving && !m_roomChange->awaitingApproval &&
      now - m_roomChange->askedAt >= kRoomChangeAnswerWait)
    m_roomChange.reset();  // its answer is not coming any more
  if (m_roomChange || choice.room == m_state.Room()) return false;
  choice.askedAt = now;
  choice.moving = false;
  if (!m_core.SendRoomChange(choice.room, CZqKernel_String::UTF82Ansi(choice.password))) return false;
  m_log.Write("申请进入会议室%d", choice.room);
  m_roomChange = std::move(choice);
  m_roomChange->awaitingApproval = false;
  return true;
}

bool MeetingDispatcher::WaitForRoomChangeApproval(bool join) {
  if (!m_roomChange || !m_roomChange->awaitingApproval) return false;
  const int room = m_roomChange->room;
  if (!join) {
    m_log.Write("放弃等候进入会议室%d", room);
    m_roomChange.reset();
  }
  return m_core.SendRecord(ConferenceCore::Link::Control,
                           LoginPhase::WaitingRoomRecord(ownName(), room, join));
}

void MeetingDispatcher::onWaitingRoomAnswer(const Packet& p) {
  if (!m_roomChange || !m_roomChange->awaitingApproval) return;
  const bool admitted = p.p41 != 0;
  m_log.Write("会议室%d的主席%s", m_roomChange->room, admitted ? "同意进入" : "拒绝进入");
  if (!admitted) {
    m_roomChange.reset();
    m_effects.RoomChangeWaitingAnswer(false);
    return;
  }
  m_effects.RoomChangeWaitingAnswer(true);
  // Asked again: the server now lets this session through once.
  m_roomChange->awaitingApproval = false;
  m_roomChange->askedAt = std::chrono::steady_clock::now();
  if (!m_core.SendRoomChange(m_roomChange->room, CZqKernel_String::UTF82Ansi(m_roomChange->password))) {
    m_roomChange.reset();
    m_effects.RoomChangeAnswer(AdmissionCode::WrongPassword);
  }
}

void MeetingDispatcher::onRoomChangeAnswer(const Packet& p) {
  // Only the answer to a change this client asked for, once.
  if (!m_roomChange || m_roomChange->moving) return;
  const auto code = static_cast<AdmissionCode>(p.p41);
  if (code == AdmissionCode::NeedsApproval) {
    m_log.Write("进入会议室%d需要主席审批", m_roomChange->room);
    m_roomChange->awaitingApproval = true;
    m_effects.RoomChangeAnswer(code);
    return;
  }
  if (code != AdmissionCode::Admitted) {
    m_log.Write("进入会议室%d未被允许", m_roomChange->room);
    m_roomChange.reset();
    m_effects.RoomChangeAnswer(code);
    return;
  }
  moveToChosenRoom();
}

void MeetingDispatcher::moveToChosenRoom() {
  RoomChoice& choice = *m_roomChange;
  choice.moving = true;
  choice.password.clear();
  const std::string left = m_state.RoomName();
  // What this client took from the old room ends first, while its members
  // are still listed.
  CloseAllRemoteVideos();
  CloseAllSubscriptions();
  if (m_state.OwnScreenShared()) StopLocalScreenShare();
  for (const UserListEntry& e : m_state.Members()) forgetMember(e.name);
  m_state.ClearWaiting();
  switchOwnCamera(false);
  m_state.SetMicrophoneOn(false);
  setOwnSpeaking(false);
  // As a newcomer: the login's role until the new room's server says
  // otherwise, free mode until its chairman tells the mode.
  m_state.SetChairmanFlag(choice.chairmanLogin);
  m_state.SetConferenceMode(0);
  m_state.SetOwnUserId(-1);
  m_state.SetRoom(choice.room);
  m_state.SetRoomName(choice.name);
  m_state.SetRoomCreator(choice.creator);
  setUserPane(choice.chairmanLogin ? "(主席)" : "(观众)");
  m_core.SendRegistration();
  m_log.Write("离开会议室%s，进入会议室%s", left, choice.name);
  m_effects.AppendSystemMessage("您已经离开会议室" + left + "，进入会议室" + choice.name);
  m_effects.RoomChangeAnswer(AdmissionCode::Admitted);
  changed(WindowEffects::Change::Members);
  changed(WindowEffects::Change::Role);
  changed(WindowEffects::Change::Mode);
  changed(WindowEffects::Change::WaitingList);
}

void MeetingDispatcher::roomChangeRegistered() {
  if (m_roomChange && m_roomChange->moving) m_roomChange.reset();
}

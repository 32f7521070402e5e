// The control dispatcher for registered sessions: each record is checked
// against the rights table (ControlRights.h), its sender field and room
// byte are set from the session, and it is answered or forwarded to one
// member, to the room or to nobody. Targets are only ever sessions in the
// sender's own room.
#include <algorithm>
#include <cstring>
#include <vector>

#include "diz/conference/CMainFrame.h"
#include "diz/conference/ControlRights.h"
#include "kernel/CZqKernel_String.h"

namespace {

constexpr size_t kHead = sizeof(ControlPacket);

ControlPacket* headOf(std::vector<uint8_t>& record) {
  return reinterpret_cast<ControlPacket*>(record.data());
}

std::string fieldText(const ControlPacket& p, NameField field) {
  if (field == NameField::NameA) return GetName(p.nameA);
  if (field == NameField::NameB) return GetName(p.nameB);
  return {};
}

void setField(ControlPacket& p, NameField field, const std::string& name) {
  if (field == NameField::NameA) SetName(p.nameA, name);
  if (field == NameField::NameB) SetName(p.nameB, name);
}

const char* rightText(SenderRight who) {
  switch (who) {
    case SenderRight::Member:
      return "会议成员";
    case SenderRight::Chairman:
      return "主席";
    case SenderRight::Administrator:
      return "管理员";
  }
  return "";
}

}  // namespace

PeerPtr CMainFrame::memberInRoom(const std::string& name, const std::string& roomText) const {
  auto it = m_controlByName.find(name);
  if (it == m_controlByName.end()) return nullptr;
  auto room = m_roomByConnection.find(it->second.get());
  if (room == m_roomByConnection.end() || room->second.room != roomText) return nullptr;
  return it->second;
}

bool CMainFrame::forwardToMember(const std::string& name, const std::string& roomText, const void* record,
                                 size_t length) {
  std::lock_guard lock(m_sessionLock);
  PeerPtr target = memberInRoom(name, roomText);
  if (!target) return false;
  // Sends to one member keep their order per target: made under the lock.
  target->Send(record, length);
  return true;
}

bool CMainFrame::forwardToRoomExcept(const std::string& excludedName, const PeerPtr& sender,
                                     const std::string& roomText, const void* record, size_t length) {
  std::lock_guard lock(m_sessionLock);
  PeerPtr excluded = memberInRoom(excludedName, roomText);
  if (!excluded) return false;
  SendToRoom(record, length, sender.get(), excluded.get());
  return true;
}

void CMainFrame::endChairmanRight(const std::string& roomText, const std::string& name) {
  std::lock_guard lock(m_sessionLock);
  auto chair = m_chairmanByRoom.find(roomText);
  if (chair != m_chairmanByRoom.end() && chair->second == name) {
    m_chairmanByRoom.erase(chair);
    m_log.Write("用户%s失去会议室%s的主席权限", utf8(name), roomText);
  }
}

void CMainFrame::answerAdminFailure(const PeerPtr& connection, std::vector<uint8_t>& record) {
  ControlPacket& head = *headOf(record);
  switch (head.p43) {
    case 8:  // password checks: byte 41 = 0
    case 9:
    case 19:
      head.p41 = 0;
      connection->Send(record.data(), record.size());
      return;
    case 20:  // department of a manager: none
      head.value = 0;
      connection->Send(record.data(), record.size());
      return;
    case 21:  // answered also when empty
    case 23:
    case 24: {
      ControlPacket reply(ControlType::AdminMessage);
      reply.p43 = head.p43;
      connection->Send(&reply, sizeof reply);
      return;
    }
    default:  // no answer, or none when the text is empty
      return;
  }
}

void CMainFrame::DispatchControl(const PeerPtr& connection, const uint8_t* message, size_t length) {
  const auto type = static_cast<ControlType>(message[1]);
  if (type == ControlType::WaitingRoomJoin) {
    ControlPacket join;
    std::memcpy(static_cast<void*>(&join), message, std::min(length, kHead));
    onWaitingRoomJoin(connection, join);
    return;
  }
  const ControlRight* entry = controlrights::Find(type);
  if (!entry) return;  // unknown, or a type only the server sends

  // Shorter records read as zero past their end; the forwarded copy has at
  // least the whole head.
  std::vector<uint8_t> record(message, message + length);
  if (record.size() < kHead) record.resize(kHead, 0);
  ControlPacket& head = *headOf(record);

  std::string name, roomText;
  bool chairman = false;
  {
    std::lock_guard lock(m_sessionLock);
    const std::string* found = registeredName(connection.get());
    auto room = m_roomByConnection.find(connection.get());
    if (!found || room == m_roomByConnection.end()) {
      m_log.Write("丢弃控制记录%d: 未注册的连接 (%s)", static_cast<int>(type), connection->Describe());
      return;
    }
    name = *found;
    roomText = room->second.room;
    auto chair = m_chairmanByRoom.find(roomText);
    chairman = chair != m_chairmanByRoom.end() && chair->second == name;
  }
  // Administrator sessions hold the administration handler's grant.
  const bool administrator = m_admin && m_admin->IsAdministrator(connection.get());

  SenderRight need = entry->who;
  NameField senderField = entry->sender;
  NameField targetField = entry->target;
  if (type == ControlType::SignInNotice && GetName(head.nameB).empty()) {
    need = SenderRight::Chairman;  // the start of a sign-in
    targetField = NameField::None;
  } else if (type == ControlType::SignInNotice) {
    senderField = NameField::None;
  }
  if (type == ControlType::RemoteControl && head.p43 >= 1 && head.p43 <= 3) {
    senderField = NameField::NameB;  // the sharer answers the requester
    targetField = NameField::NameA;
  }
  if (type == ControlType::VoteControl && head.p43 <= 2) need = SenderRight::Chairman;
  // The administration handler asks its own rights; without it type 72
  // answers as a failure.
  if (type == ControlType::AdminMessage && !m_admin) need = SenderRight::Administrator;

  const bool allowed = need == SenderRight::Member || (need == SenderRight::Chairman && chairman) ||
                       (need == SenderRight::Administrator && administrator);
  if (!allowed) {
    m_log.Write("拒绝控制记录%d: 用户%s 在会议室%s 不是%s", static_cast<int>(type), utf8(name), roomText,
                rightText(need));
    if (entry->refusal == Refusal::AnswerFailure) answerAdminFailure(connection, record);
    return;
  }

  // The sender is the session's user, the room the session's room.
  setField(head, senderField, name);
  head.room = static_cast<uint8_t>(TextToInt(roomText) & 0xFF);
  const std::string nameA = GetName(head.nameA);
  const std::string nameB = GetName(head.nameB);
  const std::string target = fieldText(head, targetField);
  const void* data = record.data();
  const size_t size = record.size();
  auto toTarget = [&] { return forwardToMember(target, roomText, data, size); };
  auto roomExcept = [&](const std::string& excluded) {
    return forwardToRoomExcept(excluded, connection, roomText, data, size);
  };
  auto wholeRoom = [&] { SendToRoom(data, size, connection.get(), nullptr); };
  auto roomButSender = [&] { SendToRoom(data, size, connection.get(), connection.get()); };
  const std::string who = utf8(nameB);

  switch (type) {
    case ControlType::ChatText:
      if (nameB == CZqKernel_String::UTF82Ansi("全部"))
        roomButSender();
      else
        toTarget();
      return;
    case ControlType::OnlyOneChairman: {
      std::string number;
      {
        std::lock_guard lock(m_sessionLock);
        if (!memberInRoom(nameA, roomText)) return;
        auto it = m_numberByName.find(nameA);
        if (it == m_numberByName.end()) return;
        number = it->second;
      }
      head.value = TextToInt(number);
      connection->Send(record.data(), record.size());
      return;
    }
    case ControlType::RemoteControl:
    case ControlType::RemoteInput:
    case ControlType::RemoteVideoSettingsRequest:
    case ControlType::RemoteVideoSettingsReply:
    case ControlType::RemoteVideoSettingsApply:
    case ControlType::RemoteAudioSettingsRequest:
    case ControlType::RemoteAudioSettingsReply:
    case ControlType::RemoteAudioSettingsApply:
    case ControlType::PlaybackNotice:
    case ControlType::OwnVideoRequest:
      if (type == ControlType::RemoteControl && head.p43 > 4) return;  // no such phase
      toTarget();
      return;
    case ControlType::MeetingParametersMessage: {
      MeetingParameters values;
      std::memset(static_cast<void*>(&values), 0, sizeof values);
      if (record.size() > kHead)
        std::memcpy(&values, record.data() + kHead, std::min(sizeof values, record.size() - kHead));
      SaveRoomSettings(roomText, values.controlMode, values.recordMode, values.soundMode, values.msgMode);
      roomButSender();
      return;
    }
    case ControlType::ChairmanVideoSync:
      if (forwardToMember(nameB, roomText, data, size)) {
        roomExcept(nameB);
        m_log.Write("主席同步消息");
      }
      return;
    case ControlType::VideoSlotSync:
      if (roomExcept(nameA)) m_log.Write("视频ID的同步消息");
      return;
    case ControlType::UserStateUpdate:
    case ControlType::SignInNotice:
      if (nameB.empty())
        roomExcept(nameA);
      else
        toTarget();
      return;
    case ControlType::NewcomerState:
      toTarget();
      m_log.Write("登录后发送给新的登陆者的消息");
      return;
    case ControlType::MediaSendSwitch:
      if (toTarget()) m_log.Write("通知客户端，对音视频的发送开关进行设置");
      return;
    case ControlType::ScreenShareRequest:
      if (!forwardToMember(nameA, roomText, data, size)) m_log.Write("用户:%s请求屏幕共享", who);
      return;
    case ControlType::ScreenShareReply:
      if (toTarget()) m_log.Write("用户:%s请求屏幕共享反馈", who);
      return;
    case ControlType::SpeakRequest:
      if (!forwardToMember(nameA, roomText, data, size) && roomExcept(nameB))
        m_log.Write("用户:%s举手发言", who);
      return;
    case ControlType::SpeakReply:
      if (toTarget()) m_log.Write("用户:%s举手发言反馈", who);
      return;
    case ControlType::ChairmanRequest:
      if (roomExcept(nameB)) m_log.Write("用户:%s申请控制", who);
      return;
    case ControlType::AdminCancelsChairman:
      if (roomExcept(nameB)) endChairmanRight(roomText, nameB);
      return;
    case ControlType::ChairmanReply:
      if (toTarget()) {
        m_log.Write("用户:%s申请控制反馈", who);
        if (head.p41 != 0 && nameB != name) {
          std::lock_guard lock(m_sessionLock);
          m_chairmanByRoom[roomText] = nameB;
          m_log.Write("用户%s把会议室%s的主席权限交给%s", utf8(name), roomText, who);
        }
      }
      return;
    case ControlType::LockMeeting:
      OnLockMeeting(connection, head);
      return;
    case ControlType::ModeChange:
      if (head.p41 == 0 ? roomExcept(nameB) : toTarget()) {
        m_log.Write("用户:%s收到模式控制信息", who);
        SaveControlMode(roomText, head.p40);
      }
      return;
    case ControlType::SilenceDetection:
      if (roomExcept(nameB)) SaveSoundMode(roomText, head.p40);
      return;
    case ControlType::ResetRemoteVideos:
    case ControlType::CloseAllSwitched:
      if (roomExcept(nameB)) {
        if (type == ControlType::CloseAllSwitched) m_log.Write("用户:%s的权限被主席删除", who);
        endChairmanRight(roomText, nameB);
      }
      return;
    case ControlType::ViewSync:
      if (head.p43 == 123 ? forwardToMember(nameA, roomText, data, size) : roomExcept(nameB))
        m_log.Write("用户:%s视图同步", who);
      return;
    case ControlType::InstantNotice:
      if (!forwardToMember(nameA, roomText, data, size)) wholeRoom();
      return;
    case ControlType::RemoveUser:
      if (toTarget()) m_log.Write("用户:%s被主席删除", who);
      return;
    case ControlType::SubtitleControl:
      roomExcept(nameA);
      m_log.Write("字幕控制");
      return;
    case ControlType::PollingControl:
      roomExcept(nameA);
      return;
    case ControlType::RemotePtzControl:
      if (toTarget()) m_log.Write("控制远程云台");
      return;
    case ControlType::AdminMessage:
    case ControlType::RoomContent:
    case ControlType::RoomContentUpdate:
    case ControlType::NoteRequest:
    case ControlType::NoteSave: {
      if (!m_admin) {
        if (type == ControlType::AdminMessage) answerAdminFailure(connection, record);
        return;
      }
      AdminSession session{connection.get(), name, TextToInt(roomText), chairman, connection->RemoteIPv4()};
      // The handler reads the record as received (its own length).
      const std::string answer =
          m_admin->Handle(type, session, std::string_view(reinterpret_cast<const char*>(message), length));
      if (!answer.empty()) connection->Send(answer.data(), answer.size());
      return;
    }
    case ControlType::SlaveDiz:
      // The choice is the sender's own; no answer.
      if (m_mediaHooks.chooseSlave) m_mediaHooks.chooseSlave(name, nameB);
      return;
    case ControlType::WaitingListQuery:
      onWaitingListQuery(connection, roomText);
      return;
    case ControlType::WaitingRoomAnswer:
      onWaitingRoomAnswer(roomText, record);
      return;
    case ControlType::VoteControl:
      OnVoteControl(connection, record, name, roomText);
      return;
    default:
      return;
  }
}

void CMainFrame::onWaitingRoomJoin(const PeerPtr& connection, const ControlPacket& record) {
  std::lock_guard lock(m_sessionLock);
  // Only a login whose admission waits for approval joins, under its own
  // name and for that room.
  auto login = m_loginByConnection.find(connection.get());
  if (login == m_loginByConnection.end() || login->second.approvalRoom.empty()) {
    m_log.Write("丢弃等候室记录: 没有等待批准的登录 (%s)", connection->Describe());
    return;
  }
  const std::string& name = login->second.name;
  std::erase_if(m_waitingList, [&](const WaitingEntry& e) { return e.name == name; });
  if (record.p41 != 0) m_waitingList.push_back({name, login->second.approvalRoom, connection});
}

void CMainFrame::onWaitingListQuery(const PeerPtr& connection, const std::string& roomText) {
  std::lock_guard lock(m_sessionLock);
  if (m_waitingList.empty()) return;
  const uint8_t roomByte = static_cast<uint8_t>(TextToInt(roomText) & 0xFF);
  for (const WaitingEntry& e : m_waitingList) {
    if (e.room != roomText) continue;
    ControlPacket p(ControlType::WaitingListQuery);
    p.p41 = 1;
    p.room = roomByte;
    SetName(p.nameA, e.name);
    connection->Send(&p, sizeof p);
  }
  ControlPacket end(ControlType::WaitingListQuery);
  end.room = roomByte;
  connection->Send(&end, sizeof end);
}

void CMainFrame::onWaitingRoomAnswer(const std::string& roomText, const std::vector<uint8_t>& record) {
  const ControlPacket& head = *reinterpret_cast<const ControlPacket*>(record.data());
  const std::string name = GetName(head.nameA);
  std::lock_guard lock(m_sessionLock);
  for (const WaitingEntry& e : m_waitingList) {
    if (e.name != name || e.room != roomText) continue;
    // An admitted login may now enter the room, as an admission would have let it.
    if (head.p41 != 0) m_grants.SetAdmission(e.connection.get(), roomText);
    e.connection->Send(record.data(), record.size());
    m_log.Write("用户%s的等候室申请已%s", utf8(name), head.p41 != 0 ? "批准" : "拒绝");
  }
  std::erase_if(m_waitingList, [&](const WaitingEntry& e) { return e.name == name && e.room == roomText; });
}

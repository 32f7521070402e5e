// The control dispatcher: every record of a control connection is looked up
// in the control table (ControlTable.h), checked against the sender's right,
// given the session's name in its sender field and the session's room in
// byte 42, and routed by its entry: to one member, to the room or to a
// handler. Targets are only ever sessions in the sender's own room.
#include <algorithm>
#include <cstring>
#include <vector>

#include "diz/conference/CMainFrame.h"
#include "kernel/CZqKernel_String.h"

namespace {

constexpr size_t kHead = sizeof(ControlPacket);

using T = ControlType;
using enum SenderRight;
using enum NameField;
using enum Route;
using enum LogWhen;

std::string fieldText(const ControlPacket& p, NameField field) {
  if (field == NameA) return GetName(p.nameA);
  if (field == NameB) return GetName(p.nameB);
  return {};
}

void setField(ControlPacket& p, NameField field, const std::string& name) {
  if (field == NameA) SetName(p.nameA, name);
  if (field == NameB) SetName(p.nameB, name);
}

const char* rightText(SenderRight who) {
  switch (who) {
    case Anyone:
    case Member:
      return "会议成员";
    case Chairman:
      return "主席";
    case Administrator:
      return "管理员";
  }
  return "";
}

// Where an entry's right or fields depend on the record's own bytes.
struct Form {
  SenderRight need;
  NameField sender, target;
  bool drop = false;
};

Form formOf(const ControlEntry& e, const ControlPacket& head, const std::string& senderName) {
  Form f{e.who, e.sender, e.target};
  switch (e.type) {
    case T::SignInNotice:
      // Only the chairman asks: the room with an empty name B, or the one
      // member named there (a newcomer).
      if (GetName(head.nameB).empty()) f.target = None;
      break;
    case T::RemoteControl:
      // Phases 0 and 4 go from the requester (A) to the sharer (B), phases
      // 1-3 back; the sharer too may end the control (4 naming itself at
      // B). There is no other phase.
      if ((head.p43 >= 1 && head.p43 <= 3) ||
          (head.p43 == RemoteControlPhase::Ended && GetName(head.nameB) == senderName)) {
        f.sender = NameB;
        f.target = NameA;
      }
      f.drop = head.p43 > 4;
      break;
    case T::VoteControl:
      if (CMainFrame::VoteNeedsChairman(head.p43)) f.need = Chairman;
      break;
    default:
      break;
  }
  return f;
}

}  // namespace

// Types whose client sender is reserved to the chairman (or an
// administrator) are restricted; requests any member may make pass. The
// order is the order in which the types are listed for the dispatcher.
const ControlEntry CMainFrame::kControlTable[] = {
    // The login phase: any connection.
    {T::ControlRegister, Anyone, None, None, Handler, {}, nullptr, Never, &CMainFrame::onRegisterRecord},
    {T::RoomJoin, Anyone, None, None, Handler, {}, nullptr, Never, &CMainFrame::onRoomJoinRecord},
    {T::LoginRequest, Anyone, None, None, Handler, {}, nullptr, Never, &CMainFrame::onLoginRecord},
    {T::LoginNoCheck, Anyone, None, None, Handler, {}, nullptr, Never, &CMainFrame::onLoginRecord},
    {T::RoomList, Anyone, None, None, Handler, {}, nullptr, Never, &CMainFrame::onRoomListRequest},
    // A login whose admission waits for approval (the handler checks it).
    {T::WaitingRoomJoin, Anyone, None, None, Handler, {}, nullptr, Never, &CMainFrame::onWaitingRoomJoin},

    // Registered sessions.
    {T::ChatText, Member, NameA, NameB, Handler, {}, nullptr, Never, &CMainFrame::onChatText},
    {T::OnlyOneChairman, Member, None, NameA, Handler, {}, nullptr, Never, &CMainFrame::onUserNumber},
    {T::SlaveDiz, Anyone, None, None, Handler, {}, nullptr, Never, &CMainFrame::onSlaveChoice},
    {T::WaitingListQuery, Chairman, None, None, Handler, {}, nullptr, Never, &CMainFrame::onWaitingListQuery},
    {T::WaitingRoomAnswer,
     Chairman,
     None,
     NameA,
     Handler,
     {},
     nullptr,
     Never,
     &CMainFrame::onWaitingRoomAnswer},
    // Requests, answers and ends of remote control pass only between the
    // pairs the server saw ask (RemoteControlGrants.h).
    {T::RemoteControl, Member, NameA, NameB, Handler, {}, nullptr, Never, &CMainFrame::onRemoteControl},
    {T::MeetingParametersMessage,
     Chairman,
     None,
     None,
     Handler,
     {},
     nullptr,
     Never,
     &CMainFrame::onMeetingParameters},
    // The chairman's about anyone; a member's about itself only, with the
    // floor (the handler checks it).
    {T::ChairmanVideoSync, Member, None, NameB, Handler, Refusal::Delegated, "主席同步消息", Forwarded,
     &CMainFrame::onChairmanVideoSync},
    {T::VideoSlotSync, Member, NameA, None, RoomButNameA, {}, "视频ID的同步消息", Forwarded},
    {T::UserStateUpdate, Member, NameA, NameB, ToTargetOrRoomButNameA},
    {T::NewcomerState, Member, None, NameB, ToTarget, {}, "登录后发送给新的登陆者的消息", Always},
    {T::MediaSendSwitch,
     Member,
     None,
     NameB,
     ToTarget,
     {},
     "通知客户端，对音视频的发送开关进行设置",
     Forwarded},
    {T::OwnVideoRequest, Member, None, NameB, ToTarget},
    {T::ScreenShareRequest, Member, NameB, NameA, ToTarget, {}, "用户:%s请求屏幕共享", NotForwarded},
    {T::ScreenShareReply,
     Chairman,
     None,
     NameB,
     Handler,
     {},
     "用户:%s请求屏幕共享反馈",
     Forwarded,
     &CMainFrame::onFloorGrant},
    {T::SpeakRequest, Member, NameB, NameA, ToTargetElseRoomButSender, {}, "用户:%s举手发言", NotForwarded},
    {T::SpeakReply,
     Chairman,
     None,
     NameB,
     Handler,
     {},
     "用户:%s举手发言反馈",
     Forwarded,
     &CMainFrame::onFloorGrant},
    {T::ChairmanRequest, Member, NameB, None, RoomButNameB, {}, "用户:%s申请控制", Forwarded},
    // The room's creator takes the chairman right (the handler checks it).
    {T::AdminCancelsChairman, Member, NameB, None, Handler, Refusal::Delegated, nullptr, Never,
     &CMainFrame::onCreatorTakesChairman},
    {T::ChairmanReply,
     Chairman,
     None,
     NameB,
     Handler,
     {},
     "用户:%s申请控制反馈",
     Forwarded,
     &CMainFrame::onChairmanReply},
    {T::LockMeeting, Chairman, None, None, Handler, {}, nullptr, Never, &CMainFrame::onLockMeeting},
    {T::ModeChange,
     Chairman,
     None,
     NameB,
     Handler,
     {},
     "用户:%s收到模式控制信息",
     Forwarded,
     &CMainFrame::onModeChange},
    {T::SilenceDetection,
     Chairman,
     None,
     NameB,
     Handler,
     {},
     nullptr,
     Never,
     &CMainFrame::onSilenceDetection},
    // The receivers drop what the chairman switched; the sender stays chairman.
    {T::ResetRemoteVideos, Chairman, NameB, None, Handler, {}, nullptr, Never, &CMainFrame::onRoomMediaReset},
    {T::CloseAllSwitched,
     Chairman,
     NameB,
     None,
     Handler,
     {},
     "用户:%s的权限被主席删除",
     Forwarded,
     &CMainFrame::onRoomMediaReset},
    {T::ViewSync, Chairman, NameB, NameA, Handler, {}, "用户:%s视图同步", Forwarded, &CMainFrame::onViewSync},
    {T::RemoteVideoSettingsRequest, Chairman, NameA, NameB, ToTarget},
    // The replies name their sender in free bytes: stamped at 44, so that
    // the chairman's dialog can tell whose settings came.
    {T::RemoteVideoSettingsReply, Member, NameB, NameA, ToTarget},
    {T::RemoteVideoSettingsApply, Chairman, None, NameB, ToTarget},
    {T::RemoteAudioSettingsRequest, Chairman, NameA, NameB, ToTarget},
    {T::RemoteAudioSettingsReply, Member, NameB, NameA, ToTarget},
    {T::RemoteAudioSettingsApply, Chairman, None, NameB, ToTarget},
    {T::InstantNotice, Chairman, None, NameA, ToTargetElseRoom},
    // The administration checks these itself (administrators, department
    // managers, the room's chairman) and answers refusals.
    {T::RoomContent, Member, None, None, Handler, Refusal::Delegated, nullptr, Never,
     &CMainFrame::onAdministration},
    {T::RoomContentUpdate, Member, None, None, Handler, Refusal::Delegated, nullptr, Never,
     &CMainFrame::onAdministration},
    {T::NoteRequest, Member, None, None, Handler, Refusal::Delegated, nullptr, Never,
     &CMainFrame::onAdministration},
    {T::NoteSave, Member, None, None, Handler, Refusal::Delegated, nullptr, Never,
     &CMainFrame::onAdministration},
    // From the room's chairman, or a session holding the super
    // administrator's grant (the dispatcher checks it).
    {T::RemoveUser, Chairman, None, NameB, ToTarget, {}, "用户:%s被主席删除", Forwarded},
    {T::SignInNotice, Chairman, NameA, NameB, ToTargetOrRoomButNameA},
    // The answer goes to the chairman named at 8 and names its sender at 44:
    // the chairman signs only whom the server saw answer.
    {T::SignInReply, Member, NameB, NameA, ToTarget},
    {T::SubtitleControl, Chairman, NameA, None, RoomButNameA, {}, "字幕控制", Always},
    {T::PollingControl, Chairman, NameA, None, RoomButNameA},
    {T::RemotePtzControl, Chairman, None, NameB, ToTarget, {}, "控制远程云台", Forwarded},
    {T::AdminMessage, Member, None, None, Handler, Refusal::Delegated, nullptr, Never,
     &CMainFrame::onAdministration},
    {T::VoteControl, Member, None, None, Handler, {}, nullptr, Never, &CMainFrame::onVoteControl},
    // Only from the controller the sharer granted.
    {T::RemoteInput, Member, None, NameA, Handler, {}, nullptr, Never, &CMainFrame::onRemoteInput},
};

const ControlEntry* CMainFrame::findEntry(ControlType type) {
  for (const ControlEntry& e : kControlTable)
    if (e.type == type) return &e;
  return nullptr;
}

void CMainFrame::OnControlPacket(const PeerPtr& connection, const uint8_t* message, size_t length) {
  if (!connection || !message || length < 12) return;
  // A slave takes no logins and keeps no sessions.
  if (m_slave) return;
  // A refused registration closes its connection; what it still sends is not read.
  if (connection->CloseRequested()) return;
  const ControlEntry* entry = findEntry(static_cast<ControlType>(message[1]));
  if (!entry) return;  // unknown, or a type only the server sends

  // Shorter records read as zero past their end; the forwarded copy has at
  // least the whole head.
  ControlRecord record(connection, message, length, *entry);
  if (entry->who == Anyone) {
    (this->*entry->handler)(record);
    return;
  }

  {
    sys::MutexLock lock(m_sessionLock);
    const std::string* found = registeredName(connection.get());
    auto room = m_roomByConnection.find(connection.get());
    if (!found || room == m_roomByConnection.end()) {
      m_log.Write("丢弃控制记录%d: 未注册的连接 (%s)", static_cast<int>(entry->type), connection->Describe());
      return;
    }
    record.name = *found;
    record.roomText = room->second.room;
    auto chair = m_chairmanByRoom.find(record.roomText);
    record.chairman = chair != m_chairmanByRoom.end() && chair->second == record.name;
  }
  ControlPacket& head = record.head();
  const Form form = formOf(*entry, head, record.name);
  if (form.drop) return;
  // Administrator sessions hold the administration's grant; the kick also
  // comes from the super administrator's console (still only within the
  // sender's room).
  const bool superKick =
      entry->type == T::RemoveUser && m_admin && m_admin->IsSuperAdministrator(connection.get());
  const bool allowed = form.need == Member || (form.need == Chairman && (record.chairman || superKick)) ||
                       (form.need == Administrator && m_admin && m_admin->IsAdministrator(connection.get()));
  if (!allowed) {
    m_log.Write("拒绝控制记录%d: 用户%s 在会议室%s 不是%s", static_cast<int>(entry->type), utf8(record.name),
                record.roomText, rightText(form.need));
    return;
  }
  // The sender is the session's user, the room the session's room.
  setField(head, form.sender, record.name);
  head.room = static_cast<uint8_t>(TextToInt(record.roomText) & 0xFF);
  record.target = form.target;
  route(record);
  copyToChannel(record);
}

void CMainFrame::route(ControlRecord& record) {
  const ControlEntry& entry = record.entry;
  const PeerConnection* sender = record.connection.get();
  switch (entry.route) {
    case ToTarget:
      logEntry(record, forwardToTarget(record, record.target));
      return;
    case RoomButSender:
      SendToRoom(record.data(), record.size(), sender, sender);
      logEntry(record, true);
      return;
    case RoomButNameA:
      logEntry(record, forwardToRoomExcept(record, NameA));
      return;
    case RoomButNameB:
      logEntry(record, forwardToRoomExcept(record, NameB));
      return;
    case ToTargetElseRoom:
    case ToTargetElseRoomButSender: {
      const bool forwarded = forwardToTarget(record, record.target);
      if (!forwarded)
        SendToRoom(record.data(), record.size(), sender, entry.route == ToTargetElseRoom ? nullptr : sender);
      logEntry(record, forwarded);
      return;
    }
    case ToTargetOrRoomButNameA:
      if (GetName(record.head().nameB).empty())
        forwardToRoomExcept(record, NameA);
      else
        forwardToTarget(record, record.target);
      return;
    case Handler:
      (this->*entry.handler)(record);
      return;
  }
}

bool CMainFrame::forwardToTarget(ControlRecord& record, NameField field) {
  const std::string name = fieldText(record.head(), field);
  sys::MutexLock lock(m_sessionLock);
  PeerPtr target = memberInRoom(name, record.roomText);
  if (!target) return false;
  // Queued under the lock: records to one member keep their order.
  target->Send(record.data(), record.size());
  return true;
}

bool CMainFrame::forwardToRoomExcept(ControlRecord& record, NameField excluded) {
  const std::string name = fieldText(record.head(), excluded);
  std::vector<PeerPtr> targets;
  {
    sys::MutexLock lock(m_sessionLock);
    PeerPtr member = memberInRoom(name, record.roomText);
    if (!member) return false;
    targets = roomMembers(record.connection.get(), member.get());
  }
  for (const PeerPtr& target : targets) target->Send(record.data(), record.size());
  return true;
}

void CMainFrame::logEntry(const ControlRecord& record, bool forwarded) {
  const ControlEntry& e = record.entry;
  const bool write = e.logWhen == Always || (e.logWhen == Forwarded && forwarded) ||
                     (e.logWhen == NotForwarded && !forwarded);
  if (write && e.log) m_log.Write(e.log, utf8(GetName(record.head().nameB)));
}

PeerPtr CMainFrame::memberInRoom(const std::string& name, const std::string& roomText) const {
  auto it = m_controlByName.find(name);
  if (it == m_controlByName.end()) return nullptr;
  auto room = m_roomByConnection.find(it->second.get());
  if (room == m_roomByConnection.end() || room->second.room != roomText) return nullptr;
  return it->second;
}

void CMainFrame::setChairman(std::string roomText, const std::string& name) {
  auto chair = m_chairmanByRoom.find(roomText);
  const std::string before = chair == m_chairmanByRoom.end() ? std::string() : chair->second;
  if (before == name) return;
  if (name.empty())
    m_chairmanByRoom.erase(chair);
  else
    m_chairmanByRoom[roomText] = name;
  // The grants of the floor were the former chairman's.
  m_floorByRoom.erase(roomText);
}

void CMainFrame::leaveRoomLocked(const std::string& roomText, const std::string& name) {
  m_remoteControl.MemberLeft(name);
  auto chair = m_chairmanByRoom.find(roomText);
  if (chair != m_chairmanByRoom.end() && chair->second == name) setChairman(roomText, std::string());
  auto floor = m_floorByRoom.find(roomText);
  if (floor != m_floorByRoom.end()) floor->second.erase(name);
  auto documents = m_documentsByRoom.find(roomText);
  if (documents != m_documentsByRoom.end()) documents->second.erase(name);
}

bool CMainFrame::freeMode(const std::string& roomText) {
  {
    sys::MutexLock lock(m_sessionLock);
    auto it = m_controlModeByRoom.find(roomText);
    if (it != m_controlModeByRoom.end()) return it->second == 0;
  }
  // The mode the room's settings keep; a room without them starts free.
  int mode = 0;
  if (dbOpen())
    for (const StoreRoomSettings& row : m_db->ReadRoomSettings(TextToInt(roomText)))
      mode = TextToInt(row.controlMode) != 0 ? 1 : 0;
  sys::MutexLock lock(m_sessionLock);
  return m_controlModeByRoom.emplace(roomText, mode).first->second == 0;
}

void CMainFrame::setControlMode(const std::string& roomText, int mode) {
  if (mode != 0 && mode != 1) return;
  sys::MutexLock lock(m_sessionLock);
  m_controlModeByRoom[roomText] = mode;
}

bool CMainFrame::MayShareDocuments(const std::string& roomText, const std::string& name) {
  if (roomText.empty() || name.empty()) return false;
  if (freeMode(roomText) || IsChairman(roomText, name)) return true;
  sys::MutexLock lock(m_sessionLock);
  auto documents = m_documentsByRoom.find(roomText);
  return documents != m_documentsByRoom.end() && documents->second.count(name) != 0;
}

bool CMainFrame::AnnotationOn(const std::string& roomText) {
  {
    sys::MutexLock lock(m_sessionLock);
    auto it = m_annotationByRoom.find(roomText);
    if (it != m_annotationByRoom.end()) return it->second;
  }
  // The switch the room's settings keep; off without them.
  bool on = false;
  if (dbOpen())
    for (const StoreRoomSettings& row : m_db->ReadRoomSettings(TextToInt(roomText)))
      on = PackedDigit(TextToInt(row.soundMode), 2) != 0;
  sys::MutexLock lock(m_sessionLock);
  return m_annotationByRoom.emplace(roomText, on).first->second;
}

bool CMainFrame::HasFloor(const std::string& roomText, const std::string& name) {
  if (freeMode(roomText)) return true;
  sys::MutexLock lock(m_sessionLock);
  auto floor = m_floorByRoom.find(roomText);
  return floor != m_floorByRoom.end() && floor->second.count(name) != 0;
}

// --- The handlers

void CMainFrame::onChatText(ControlRecord& record) {
  const std::string target = GetName(record.head().nameB);
  const bool everybody = target == CZqKernel_String::UTF82Ansi("全部");
  bool reached = true;
  if (everybody)
    SendToRoom(record.data(), record.size(), record.connection.get(), record.connection.get());
  else
    reached = forwardToTarget(record, NameB);
  // The second channel's users of the room (the text follows the head and its format).
  if ((everybody || !reached) && CopiesToChannel() && record.size() > sizeof(ChatPacket)) {
    const char* text = reinterpret_cast<const char*>(record.bytes.data() + sizeof(ChatPacket));
    m_channel.load()->RelayText(target, record.name, TextToInt(record.roomText),
                                std::string(text, ::strnlen(text, record.size() - sizeof(ChatPacket))));
  }
}

void CMainFrame::onUserNumber(ControlRecord& record) {
  ControlPacket& head = record.head();
  const std::string nameA = GetName(head.nameA);
  std::string number;
  {
    sys::MutexLock lock(m_sessionLock);
    if (!memberInRoom(nameA, record.roomText)) return;
    auto it = m_numberByName.find(nameA);
    if (it == m_numberByName.end()) return;
    number = it->second;
  }
  head.value = TextToInt(number);
  record.connection->Send(record.data(), record.size());
}

void CMainFrame::onMeetingParameters(ControlRecord& record) {
  MeetingParameters values;
  std::memset(static_cast<void*>(&values), 0, sizeof values);
  if (record.size() > kHead)
    std::memcpy(&values, record.bytes.data() + kHead, std::min(sizeof values, record.size() - kHead));
  setControlMode(record.roomText, values.controlMode != 0 ? 1 : 0);
  if (values.soundMode >= 0) {
    sys::MutexLock lock(m_sessionLock);
    m_annotationByRoom[record.roomText] = PackedDigit(values.soundMode, 2) != 0;
  }
  SaveRoomSettings(record.roomText, values.controlMode, values.recordMode, values.soundMode, values.msgMode);
  SendToRoom(record.data(), record.size(), record.connection.get(), record.connection.get());
}

void CMainFrame::onChairmanVideoSync(ControlRecord& record) {
  const ControlPacket& head = record.head();
  const std::string subject = GetName(head.nameB);
  const bool opens = head.p41 != 0;
  if (!record.chairman) {
    // A member announces its own media only: closing them always, opening
    // them in free mode or while the chairman's grant of the floor stands.
    if (subject != record.name || (opens && !HasFloor(record.roomText, record.name))) {
      m_log.Write("拒绝控制记录6: 用户%s 在会议室%s 没有发言权", utf8(record.name), record.roomText);
      return;
    }
  } else if (!opens && subject != record.name) {
    // The chairman closes a member's medium: that member's floor ends.
    sys::MutexLock lock(m_sessionLock);
    auto floor = m_floorByRoom.find(record.roomText);
    if (floor != m_floorByRoom.end()) floor->second.erase(subject);
  }
  // The target, then the rest of the room: every member receives it once.
  if (!forwardToTarget(record, NameB)) return;
  if (record.chairman && head.p40 == Medium::Documents) {
    // The relay of shared data asks who the switch names.
    sys::MutexLock lock(m_sessionLock);
    if (opens)
      m_documentsByRoom[record.roomText].insert(subject);
    else if (auto documents = m_documentsByRoom.find(record.roomText); documents != m_documentsByRoom.end())
      documents->second.erase(subject);
  }
  forwardToRoomExcept(record, NameB);
  logEntry(record, true);
}

void CMainFrame::onChairmanReply(ControlRecord& record) {
  const ControlPacket& head = record.head();
  if (!forwardToTarget(record, NameB)) return;
  logEntry(record, true);
  const std::string successor = GetName(head.nameB);
  if (head.p41 != 0 && successor != record.name) {
    sys::MutexLock lock(m_sessionLock);
    setChairman(record.roomText, successor);
    m_log.Write("用户%s把会议室%s的主席权限交给%s", utf8(record.name), record.roomText, utf8(successor));
  }
}

void CMainFrame::onCreatorTakesChairman(ControlRecord& record) {
  // The room's creator, logged in with the chairman role, takes the right
  // from whoever holds it; the others drop their chairman role on receipt.
  std::string creator;
  if (dbOpen())
    if (auto rows = m_db->ReadRoom(TextToInt(record.roomText)); rows && !rows->empty())
      creator = rows->back().postUsername;
  const auto grant = m_grants.FindLive(record.name);
  if (creator.empty() || creator != record.name || !grant || !grant->chairman) {
    m_log.Write("拒绝控制记录92: 用户%s 不是会议室%s的创建者主席", utf8(record.name), record.roomText);
    if (record.chairman) return;
    // The sender's client ends the chairman role it believed it had.
    ControlPacket end(ControlType::AdminCancelsChairman);
    SetName(end.nameB, record.name);
    end.room = record.head().room;
    record.connection->Send(&end, sizeof end);
    return;
  }
  {
    sys::MutexLock lock(m_sessionLock);
    setChairman(record.roomText, record.name);
  }
  m_log.Write("用户%s作为会议室%s的创建者取得主席权限", utf8(record.name), record.roomText);
  forwardToRoomExcept(record, NameB);
}

void CMainFrame::onRoomMediaReset(ControlRecord& record) {
  if (!forwardToRoomExcept(record, NameB)) return;
  logEntry(record, true);
  // Closing every member's switched data withdraws the floor it gave.
  if (record.entry.type == T::CloseAllSwitched) {
    sys::MutexLock lock(m_sessionLock);
    m_floorByRoom.erase(record.roomText);
  }
}

void CMainFrame::onFloorGrant(ControlRecord& record) {
  if (!forwardToTarget(record, NameB)) return;
  logEntry(record, true);
  sys::MutexLock lock(m_sessionLock);
  m_floorByRoom[record.roomText].insert(GetName(record.head().nameB));
}

void CMainFrame::onLockMeeting(ControlRecord& record) {
  // The room is always the sender's own room, whatever name the record carries.
  const std::string roomName = GetRoomNameByID(record.roomText);
  sys::MutexLock lock(m_sessionLock);
  if (record.head().p41 != 0)
    m_lockedRooms.insert(roomName);
  else
    m_lockedRooms.erase(roomName);
}

void CMainFrame::onModeChange(ControlRecord& record) {
  const ControlPacket& head = record.head();
  if (!(head.p41 == 0 ? forwardToRoomExcept(record, NameB) : forwardToTarget(record, NameB))) return;
  logEntry(record, true);
  setControlMode(record.roomText, head.p40);
  SaveControlMode(record.roomText, head.p40);
}

void CMainFrame::onSilenceDetection(ControlRecord& record) {
  if (forwardToRoomExcept(record, NameB)) SaveSoundMode(record.roomText, record.head().p40);
}

void CMainFrame::onViewSync(ControlRecord& record) {
  const bool forwarded =
      record.head().p43 == 123 ? forwardToTarget(record, NameA) : forwardToRoomExcept(record, NameB);
  if (forwarded) logEntry(record, true);
}

void CMainFrame::onAdministration(ControlRecord& record) {
  if (!m_admin) {
    m_log.Write("丢弃控制记录%d: 服务器没有管理模块", static_cast<int>(record.entry.type));
    return;
  }
  AdminSession session;
  session.connection = record.connection.get();
  session.userName = record.name;
  if (auto account = dbOpen() ? m_db->ReadUser(record.name) : std::nullopt; account && account->found) {
    session.userId = account->userId;
    session.chairmanAccount = account->isChairMan;
  }
  session.roomId = TextToInt(record.roomText);
  session.roomChairman = record.chairman;
  session.address = record.connection->RemoteIPv4();
  // The administration reads the record as received (its own length).
  const std::string answer =
      m_admin->Handle(record.entry.type, session,
                      std::string_view(reinterpret_cast<const char*>(record.message), record.length));
  if (!answer.empty()) record.connection->Send(answer.data(), answer.size());
}

void CMainFrame::onSlaveChoice(ControlRecord& record) {
  // The choice is the sender's own, made on its login connection after the
  // login was accepted (or later in its session); no answer.
  std::string name;
  {
    sys::MutexLock lock(m_sessionLock);
    if (const std::string* registered = registeredName(record.connection.get())) {
      name = *registered;
    } else if (auto login = m_loginByConnection.find(record.connection.get());
               login != m_loginByConnection.end()) {
      name = login->second.name;
    }
  }
  if (name.empty()) {
    m_log.Write("丢弃从DIZ选择: 没有登录的连接 (%s)", record.connection->Describe());
    return;
  }
  if (m_mediaHooks.chooseSlave) m_mediaHooks.chooseSlave(name, GetName(record.head().nameB));
}

void CMainFrame::onWaitingRoomJoin(ControlRecord& record) {
  const PeerPtr& connection = record.connection;
  sys::MutexLock lock(m_sessionLock);
  // Only a login whose admission waits for approval joins, or a member
  // whose room change does, under its own name and for that room.
  std::string name, room;
  auto login = m_loginByConnection.find(connection.get());
  auto change = m_changeAwaitingApproval.find(connection.get());
  if (login != m_loginByConnection.end() && !login->second.approvalRoom.empty()) {
    name = login->second.name;
    room = login->second.approvalRoom;
  } else if (const std::string* member = registeredName(connection.get());
             member && change != m_changeAwaitingApproval.end()) {
    name = *member;
    room = change->second;
  } else {
    m_log.Write("丢弃等候室记录: 没有等待批准的登录 (%s)", connection->Describe());
    return;
  }
  std::erase_if(m_waitingList, [&](const WaitingEntry& e) { return e.name == name; });
  if (record.head().p41 != 0)
    m_waitingList.push_back({name, room, connection});
  else if (change != m_changeAwaitingApproval.end())
    m_changeAwaitingApproval.erase(change);
}

void CMainFrame::onWaitingListQuery(ControlRecord& record) {
  sys::MutexLock lock(m_sessionLock);
  if (m_waitingList.empty()) return;
  const uint8_t roomByte = static_cast<uint8_t>(TextToInt(record.roomText) & 0xFF);
  for (const WaitingEntry& e : m_waitingList) {
    if (e.room != record.roomText) continue;
    ControlPacket p(ControlType::WaitingListQuery);
    p.p41 = 1;
    p.room = roomByte;
    SetName(p.nameA, e.name);
    record.connection->Send(&p, sizeof p);
  }
  ControlPacket end(ControlType::WaitingListQuery);
  end.room = roomByte;
  record.connection->Send(&end, sizeof end);
}

void CMainFrame::onWaitingRoomAnswer(ControlRecord& record) {
  const ControlPacket& head = record.head();
  const std::string name = GetName(head.nameA);
  const std::string& roomText = record.roomText;
  sys::MutexLock lock(m_sessionLock);
  for (const WaitingEntry& e : m_waitingList) {
    if (e.name != name || e.room != roomText) continue;
    // An admitted login may now enter the room, as an admission would have
    // let it; an admitted member's next change into it is let through.
    if (head.p41 != 0) {
      auto change = m_changeAwaitingApproval.find(e.connection.get());
      if (change != m_changeAwaitingApproval.end() && change->second == roomText) {
        m_changeAwaitingApproval.erase(change);
        m_changeApproved[name] = roomText;
      } else {
        m_grants.SetAdmission(e.connection.get(), roomText);
      }
    }
    e.connection->Send(record.data(), record.size());
    m_log.Write("用户%s的等候室申请已%s", utf8(name), head.p41 != 0 ? "批准" : "拒绝");
  }
  std::erase_if(m_waitingList, [&](const WaitingEntry& e) { return e.name == name && e.room == roomText; });
}

void CMainFrame::onRemoteControl(ControlRecord& record) {
  const ControlPacket& head = record.head();
  const std::string requester = GetName(head.nameA), sharer = GetName(head.nameB);
  const uint8_t phase = head.p43;
  if (phase == RemoteControlPhase::Request) {
    if (sharer == requester) return;
    if (forwardToTarget(record, record.target)) m_remoteControl.Requested(sharer, requester);
    return;
  }
  if (phase == RemoteControlPhase::Ended) {
    if (!m_remoteControl.Ended(record.name, requester, sharer)) {
      m_log.Write("拒绝控制记录59: 用户%s 与%s之间没有远程控制", utf8(requester), utf8(sharer));
      return;
    }
    forwardToTarget(record, record.target);
    return;
  }
  switch (m_remoteControl.Answered(sharer, requester, phase)) {
    case RemoteControlGrants::Answer::Forward:
      forwardToTarget(record, record.target);
      if (phase == RemoteControlPhase::Granted)
        m_log.Write("用户%s远程控制%s的桌面", utf8(requester), utf8(sharer));
      return;
    case RemoteControlGrants::Answer::NotPending:
      m_log.Write("拒绝控制记录59: 用户%s 没有向%s申请远程控制", utf8(requester), utf8(sharer));
      return;
    case RemoteControlGrants::Answer::OtherControls:
      m_log.Write("拒绝控制记录59: 用户%s的桌面已经由%s远程控制", utf8(sharer),
                  utf8(m_remoteControl.ControllerOf(sharer)));
      return;
  }
}

void CMainFrame::onRemoteInput(ControlRecord& record) {
  const std::string sharer = GetName(record.head().nameA);
  if (!m_remoteControl.MayInput(record.name, sharer)) {
    m_log.Write("拒绝控制记录65: 用户%s 没有%s的远程控制权", utf8(record.name), utf8(sharer));
    return;
  }
  forwardToTarget(record, NameA);
}

void CMainFrame::OnScreenReleased(const std::string& sharer) {
  if (!m_remoteControl.ControllerOf(sharer).empty())
    m_log.Write("用户%s的屏幕没有观看者, 远程控制结束", utf8(sharer));
  m_remoteControl.ScreenReleased(sharer);
}

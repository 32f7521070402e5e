// Control sessions and rooms: room join (105), registration (104),
// departure, presence records, online counts and the room lookups.
#include <cstring>
#include <vector>

#include "diz/conference/CMainFrame.h"
#include "diz/rooms/RoomDates.h"

void CMainFrame::sendControlText(const PeerPtr& connection, ControlType type, const std::string& text) {
  ControlTextPacket p(type);
  SetTerminatedText(p.text, text);
  connection->Send(&p, sizeof p);
}

const std::string* CMainFrame::registeredName(const PeerConnection* connection) const {
  for (const auto& [name, conn] : m_controlByName)
    if (conn.get() == connection) return &name;
  return nullptr;
}

bool CMainFrame::isSameRoom(const PeerConnection* a, const PeerConnection* b) const {
  auto ia = m_roomByConnection.find(a);
  auto ib = m_roomByConnection.find(b);
  return ia != m_roomByConnection.end() && ib != m_roomByConnection.end() &&
         ia->second.room == ib->second.room;
}

std::vector<PeerPtr> CMainFrame::roomMembers(const PeerConnection* reference,
                                             const PeerConnection* excluded) const {
  std::vector<PeerPtr> targets;
  for (const auto& [name, conn] : m_controlByName)
    if (conn.get() != excluded && isSameRoom(conn.get(), reference)) targets.push_back(conn);
  return targets;
}

void CMainFrame::SendToRoom(const void* record, size_t length, const PeerConnection* reference,
                            const PeerConnection* excluded) {
  std::vector<PeerPtr> targets;
  {
    sys::MutexLock lock(m_sessionLock);
    targets = roomMembers(reference, excluded);
  }
  for (const PeerPtr& target : targets) target->Send(record, length);
}

int CMainFrame::roomUserCount(int32_t roomId) const {
  // Registered sessions only: a connection that joined a room without
  // registering takes no place in it.
  int count = 0;
  for (const auto& [name, conn] : m_controlByName) {
    auto room = m_roomByConnection.find(conn.get());
    if (room != m_roomByConnection.end() && TextToInt(room->second.room) == roomId) ++count;
  }
  if (TcpChannel* channel = m_channel.load(); channel && channel->HasClients())
    count += channel->RoomUserCount(roomId);
  return count;
}

int CMainFrame::GetRoomUserCount(int32_t roomId) {
  sys::MutexLock lock(m_sessionLock);
  return roomUserCount(roomId);
}

void CMainFrame::UpdateOnlineCount(const std::string& roomText, int count) {
  if (dbOpen()) m_db->UpdateOnlineCount(TextToInt(roomText), count);
}

void CMainFrame::refreshOnlineCount(const std::string& roomText) {
  // Counted and written under one lock, so the last write is the count now.
  sys::MutexLock lock(m_onlineCountLock);
  UpdateOnlineCount(roomText, GetRoomUserCount(TextToInt(roomText)));
}

bool CMainFrame::CanEnterRoom(int32_t roomId) {
  if (!dbOpen()) return false;
  auto rows = m_db->ReadRoom(roomId);
  if (!rows) return false;
  const int64_t today = m_clocks.today();
  for (const StoreRoom& row : *rows) {
    if (roomdates::IsRoomTimeValid(row.beginTime, row.endTime, today) &&
        (row.attendNum < 1 || GetRoomUserCount(roomId) < row.attendNum))
      return true;
  }
  return false;
}

std::string CMainFrame::GetRoomNameByID(const std::string& roomText) {
  if (!dbOpen()) return {};
  auto rows = m_db->ReadRoom(TextToInt(roomText));
  if (!rows || rows->empty()) return {};
  return rows->back().roomName;
}

std::string CMainFrame::GetUserRoomID(const std::string& userName) {
  sys::MutexLock lock(m_sessionLock);
  auto it = m_controlByName.find(userName);
  if (it == m_controlByName.end()) return {};
  auto room = m_roomByConnection.find(it->second.get());
  return room == m_roomByConnection.end() ? std::string() : room->second.room;
}

void CMainFrame::SendRoomSettings(const std::string& roomText, const PeerPtr& connection) {
  if (!connection) return;
  if (!dbOpen()) return;
  const std::vector<StoreRoomSettings> rows = m_db->ReadRoomSettings(TextToInt(roomText));
  for (const StoreRoomSettings& row : rows) {
    MeetingParametersMessage p;
    p.parameters.room = 0;
    p.parameters.controlMode = TextToInt(row.controlMode);
    p.parameters.recordMode = TextToInt(row.recordMode);
    p.parameters.soundMode = TextToInt(row.soundMode);
    p.parameters.msgMode = TextToInt(row.msgMode);
    connection->Send(&p, sizeof p);
  }
}

void CMainFrame::OnRoomJoin(const std::string& roomText, const PeerPtr& connection) {
  // The room counts the connection once it registers; a registered session
  // that moves leaves its old room now.
  std::string left, leftName;
  {
    sys::MutexLock lock(m_sessionLock);
    auto old = m_roomByConnection.find(connection.get());
    if (old != m_roomByConnection.end()) {
      if (const std::string* name = registeredName(connection.get())) {
        const std::string leaving = *name;
        ControlTextPacket bye(ControlType::UserLoggedOut);
        SetTerminatedText(bye.text, leaving);
        for (const PeerPtr& conn : roomMembers(connection.get(), nullptr)) conn->Send(&bye, sizeof bye);
        leaveRoomLocked(old->second.room, leaving);
        m_grants.SessionEnded(leaving);
        m_controlByName.erase(leaving);
        left = old->second.room;
        leftName = leaving;
      }
      m_roomByConnection.erase(old);
    }
    m_roomByConnection[connection.get()] = RoomEntry{connection, roomText};
  }
  if (!left.empty()) {
    // The old room's second-channel members see him go, as at a log-out.
    if (TcpChannel* channel = m_channel.load(); channel && channel->HasClients())
      channel->UserLeft(leftName, TextToInt(left));
    refreshOnlineCount(left);
    endKeptSession(leftName);
  }
  SendRoomSettings(roomText, connection);
}

void CMainFrame::onRegisterRecord(ControlRecord& record) {
  OnControlRegister(record.image<ControlTextPacket>(), record.connection);
}

void CMainFrame::refuseRegistration(const PeerPtr& connection, const std::string& name, const char* reason) {
  m_log.Write("拒绝注册: 用户%s 来自%s %s", utf8(name), connection->Describe(), reason);
  ControlPacket refusal = MakeRegisterRefusal();
  connection->Send(&refusal, sizeof refusal);
  connection->RequestClose();
}

void CMainFrame::OnControlRegister(const ControlTextPacket& record, const PeerPtr& connection) {
  std::string name, token;
  if (!ParseControlRegister(record, name, token)) {
    refuseRegistration(connection, std::string(), "注册文本无结束符");
    return;
  }
  auto grant = liveGrant(name, token);
  if (!grant) {
    refuseRegistration(connection, name, "没有有效的登录令牌");
    return;
  }

  std::string roomText, number;
  bool hasRoom = false;
  {
    sys::MutexLock lock(m_sessionLock);
    auto room = m_roomByConnection.find(connection.get());
    if (room != m_roomByConnection.end()) {
      hasRoom = true;
      roomText = room->second.room;
    }
    // The room needs the login's admission, or a session of this user in it
    // (a reconnection, which the capacity does not stop).
    const bool admitted = hasRoom && (grant->admittedRoom == roomText || grant->sessionRoom == roomText);
    if (!admitted) {
      refuseRegistration(connection, name, hasRoom ? "未获准进入该会议室" : "没有选择会议室");
      return;
    }

    // An older registration of the name is replaced silently.
    auto older = m_controlByName.find(name);
    if (older != m_controlByName.end()) {
      m_controlByName.erase(older);
      m_grants.SessionEnded(name);
    }
    m_controlByName[name] = connection;
    m_grants.SessionStarted(name, roomText);

    for (const auto& [member, conn] : m_controlByName)
      if (isSameRoom(conn.get(), connection.get()))
        sendControlText(connection, ControlType::UserLoggedIn, member);

    number = std::to_string(++m_userCounter);
    sendControlText(connection, ControlType::AssignUserId, number);
    m_numberByName[name] = number;
    for (const auto& [member, conn] : m_controlByName)
      if (member != name && isSameRoom(conn.get(), connection.get()))
        sendControlText(conn, ControlType::UserLoggedIn, name);

    // The chairman right goes to a chairman's login when the room has no
    // holder. A login that asked the chairman role and did not get the right
    // is told so with the record that ends a client's chairman role when
    // another member holds it (90, naming the holder; its number 0 makes
    // any client yield, and the room's creator then claims the right with 92).
    auto chair = m_chairmanByRoom.find(roomText);
    if (grant->chairman && chair == m_chairmanByRoom.end()) {
      setChairman(roomText, name);
    } else if (grant->askedChairman && (chair == m_chairmanByRoom.end() || chair->second != name)) {
      ControlPacket yield(ControlType::OnlyOneChairman);
      if (chair != m_chairmanByRoom.end()) SetName(yield.nameA, chair->second);
      yield.value = 0;
      yield.room = static_cast<uint8_t>(TextToInt(roomText) & 0xFF);
      connection->Send(&yield, sizeof yield);
      m_log.Write("用户%s没有取得会议室%s的主席权限", utf8(name), roomText);
    }
    m_log.Write("%s用户控制信息已经接收到", utf8(name));
  }
  refreshOnlineCount(roomText);
  keepSession(name, token, *grant, roomText);
  if (m_mediaHooks.userNumber) m_mediaHooks.userNumber(name, TextToInt(number));
  AddLoginInfo(name, GetRoomNameByID(roomText), "1");
  ResendPendingFileNotices(name);
  if (TcpChannel* channel = m_channel.load(); channel && channel->HasClients())
    channel->UserEntered(name, TextToInt(number), TextToInt(roomText), connection);
  // The movies the room's channel clients show.
  if (TcpChannel* channel = m_channel.load(); channel && m_settings.IsOpenTCP() && !roomText.empty())
    channel->AnnounceMoviesTo(name, TextToInt(roomText));
}

void CMainFrame::OnControlConnectionEnded(const PeerPtr& connection) {
  if (!connection) return;
  RemoveUserControlInfo(connection);
  m_grants.LoginClosed(connection.get());
  if (m_admin) m_admin->ConnectionEnded(connection.get());
  sys::MutexLock lock(m_sessionLock);
  m_loginByConnection.erase(connection.get());
  std::erase_if(m_waitingList, [&](const WaitingEntry& e) { return e.connection == connection; });
  m_changeAwaitingApproval.erase(connection.get());
}

void CMainFrame::RemoveUserControlInfo(const PeerPtr& connection) {
  std::string name;
  bool hadName = false;
  std::string roomText;
  bool hadRoom = false;
  {
    sys::MutexLock lock(m_sessionLock);
    if (const std::string* found = registeredName(connection.get())) {
      name = *found;
      hadName = true;
      ControlTextPacket bye(ControlType::UserLoggedOut);
      SetTerminatedText(bye.text, name);
      for (const PeerPtr& conn : roomMembers(connection.get(), nullptr)) conn->Send(&bye, sizeof bye);
      if (connection->Stalled()) m_log.Write("用户%s不再接收记录，会话结束", utf8(name));
      m_log.Write("%s用户控制信息已经删除", utf8(name));
      m_numberByName.erase(name);
      auto room = m_roomByConnection.find(connection.get());
      if (room != m_roomByConnection.end()) leaveRoomLocked(room->second.room, name);
      m_grants.SessionEnded(name);
      m_controlByName.erase(name);
      m_changeApproved.erase(name);
    }
    auto room = m_roomByConnection.find(connection.get());
    if (room != m_roomByConnection.end()) {
      hadRoom = true;
      roomText = room->second.room;
      m_roomByConnection.erase(room);
    }
  }
  if (hadName && m_mediaHooks.releaseSlaveChoice) m_mediaHooks.releaseSlaveChoice(name);
  if (TcpChannel* channel = m_channel.load(); hadName && hadRoom && channel && channel->HasClients())
    channel->UserLeft(name, TextToInt(roomText));
  if (hadName) AddLoginInfo(name, hadRoom ? GetRoomNameByID(roomText) : std::string(), "0");
  if (hadName && hadRoom) refreshOnlineCount(roomText);
  if (hadName) endKeptSession(name);
}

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
  int count = 0;
  for (const auto& [conn, entry] : m_roomByConnection)
    if (TextToInt(entry.room) == roomId) ++count;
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
  int onlineCount;
  {
    sys::MutexLock lock(m_sessionLock);
    onlineCount = roomUserCount(TextToInt(roomText)) + 1;
    auto old = m_roomByConnection.find(connection.get());
    if (old != m_roomByConnection.end()) {
      if (const std::string* name = registeredName(connection.get())) {
        const std::string leaving = *name;
        ControlTextPacket bye(ControlType::UserLoggedOut);
        SetTerminatedText(bye.text, leaving);
        for (const PeerPtr& conn : roomMembers(connection.get(), nullptr)) conn->Send(&bye, sizeof bye);
        auto chair = m_chairmanByRoom.find(old->second.room);
        if (chair != m_chairmanByRoom.end() && chair->second == leaving) m_chairmanByRoom.erase(chair);
        m_grants.SessionEnded(leaving);
        m_controlByName.erase(leaving);
      }
      m_roomByConnection.erase(old);
    }
    m_roomByConnection[connection.get()] = RoomEntry{connection, roomText};
  }
  UpdateOnlineCount(roomText, onlineCount);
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
  if (token.empty() || !m_grants.CheckToken(name, token)) {
    refuseRegistration(connection, name, "没有有效的登录令牌");
    return;
  }
  auto grant = m_grants.FindLive(name);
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

    if (grant->chairman && m_chairmanByRoom.find(roomText) == m_chairmanByRoom.end())
      m_chairmanByRoom[roomText] = name;
    m_log.Write("%s用户控制信息已经接收到", utf8(name));
  }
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
}

void CMainFrame::RemoveUserControlInfo(const PeerPtr& connection) {
  std::string name;
  bool hadName = false;
  std::string roomText;
  bool hadRoom = false;
  int onlineCount = 0;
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
      if (room != m_roomByConnection.end()) {
        auto chair = m_chairmanByRoom.find(room->second.room);
        if (chair != m_chairmanByRoom.end() && chair->second == name) m_chairmanByRoom.erase(chair);
      }
      m_grants.SessionEnded(name);
      m_controlByName.erase(name);
    }
    auto room = m_roomByConnection.find(connection.get());
    if (room != m_roomByConnection.end()) {
      hadRoom = true;
      roomText = room->second.room;
      onlineCount = roomUserCount(TextToInt(roomText)) - 1;
      m_roomByConnection.erase(room);
    }
  }
  if (hadName && m_mediaHooks.releaseSlaveChoice) m_mediaHooks.releaseSlaveChoice(name);
  if (TcpChannel* channel = m_channel.load(); hadName && hadRoom && channel && channel->HasClients())
    channel->UserLeft(name, TextToInt(roomText));
  if (hadName) AddLoginInfo(name, hadRoom ? GetRoomNameByID(roomText) : std::string(), "0");
  if (hadRoom) UpdateOnlineCount(roomText, onlineCount);
}

// What the second channel asks of the conference state, and its start.
#include "diz/conference/CMainFrame.h"

void CMainFrame::startChannel() {
  TcpChannel* channel = m_listeners->Channel();
  if (!channel) return;
  const std::string text = m_settings.Ini().ReadString("DIZ", "TCPPort");
  const int32_t port = TextToInt(text);
  if (port <= 0 || port > 65535) {
    m_log.Write("TCP通道没有可用的端口 (TCPPort=%s)，未启动", text);
    return;
  }
  if (!channel->Start(static_cast<uint16_t>(port))) {
    m_log.Write("zqnetwork Init（绑定端口）失败 (TCPPort=%d)，TCP通道未启动", port);
    return;
  }
  m_channel = channel;
  m_log.Write("TCP通道已经建立 (端口%d)", port);
}

bool CMainFrame::CopiesToChannel() const {
  TcpChannel* channel = m_channel.load();
  return channel && m_settings.IsOpenTCP() && channel->HasClients();
}

bool CMainFrame::NameHeldOnControl(const std::string& name) {
  {
    sys::MutexLock lock(m_sessionLock);
    if (m_controlByName.count(name)) return true;
  }
  return m_grants.FindLive(name).has_value();
}

PasswordCheck CMainFrame::CheckChannelLogin(const std::string& name, const std::string& password, int role,
                                            uint32_t address, StoreUser* user) {
  const bool check = m_settings.PassWordValidate();
  if (loginThrottled(address, name)) return PasswordCheck::NoMatch;
  // With the check on, a login that cannot be checked is refused.
  if (!dbOpen()) return check ? PasswordCheck::Failed : PasswordCheck::Match;
  const PasswordCheck result = m_db->CheckUserPassword(name, password, role);
  if (check && result != PasswordCheck::Match) {
    if (result == PasswordCheck::NoMatch) noteLoginFailure(address, name);
    return result;
  }
  if (auto row = m_db->ReadUser(name); row && user) *user = *row;
  return PasswordCheck::Match;
}

int32_t CMainFrame::NewUserNumber(const std::string& name) {
  int32_t number;
  {
    sys::MutexLock lock(m_sessionLock);
    number = ++m_userCounter;
    m_numberByName[name] = std::to_string(number);
  }
  if (m_mediaHooks.userNumber) m_mediaHooks.userNumber(name, number);
  return number;
}

int32_t CMainFrame::UserNumber(const std::string& name) {
  sys::MutexLock lock(m_sessionLock);
  auto it = m_numberByName.find(name);
  return it == m_numberByName.end() ? -1 : TextToInt(it->second);
}

std::vector<std::pair<std::string, PeerPtr>> CMainFrame::RoomSessions(int32_t roomId) {
  std::vector<std::pair<std::string, PeerPtr>> out;
  sys::MutexLock lock(m_sessionLock);
  for (const auto& [name, conn] : m_controlByName) {
    auto room = m_roomByConnection.find(conn.get());
    if (room != m_roomByConnection.end() && TextToInt(room->second.room) == roomId)
      out.emplace_back(name, conn);
  }
  return out;
}

PeerPtr CMainFrame::ControlSession(const std::string& name, int32_t* roomId) {
  sys::MutexLock lock(m_sessionLock);
  if (roomId) *roomId = -1;
  auto it = m_controlByName.find(name);
  if (it == m_controlByName.end()) return nullptr;
  auto room = m_roomByConnection.find(it->second.get());
  if (roomId && room != m_roomByConnection.end()) *roomId = TextToInt(room->second.room);
  return it->second;
}

bool CMainFrame::ClaimChairman(int32_t roomId, const std::string& name) {
  sys::MutexLock lock(m_sessionLock);
  const std::string room = std::to_string(roomId);
  auto it = m_chairmanByRoom.find(room);
  if (it != m_chairmanByRoom.end()) return it->second == name;
  setChairman(room, name);
  return true;
}

void CMainFrame::ReleaseChairman(int32_t roomId, const std::string& name) {
  sys::MutexLock lock(m_sessionLock);
  auto it = m_chairmanByRoom.find(std::to_string(roomId));
  if (it != m_chairmanByRoom.end() && it->second == name) setChairman(std::string(it->first), std::string());
}

SenderRight CMainFrame::RightOf(ControlType type) {
  const ControlEntry* entry = findEntry(type);
  return entry ? entry->who : SenderRight::Administrator;
}

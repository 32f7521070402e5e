// The control records of the login phase: login verdicts, the room list,
// the update address and the admission to a room on the login connection.
#include <algorithm>
#include <cstring>

#include "diz/conference/CMainFrame.h"
#include "diz/rooms/RoomDates.h"

namespace {

// The server's login-phase records: every byte that is not set is zero.
ControlPacketEx loginRecord(ControlType type) {
  ControlPacketEx p(type);
  p.networkType = 0;
  return p;
}

// The refusals' texts (at 234 of the verdict), where the reason is not the
// user's password.
constexpr char kCommandLineLoginRefusedText[] = "服务器不允许从命令行登录";
constexpr char kDialogLoginRefusedText[] = "服务器不允许从登录对话框登录";
constexpr char kNoDatabaseLoginText[] = "服务器无法验证密码(数据库不可用)";

}  // namespace

void CMainFrame::onLoginRecord(ControlRecord& record) {
  const ControlPacket request = record.head();
  OnLogin(record.connection, request);
}

void CMainFrame::onRoomListRequest(ControlRecord& record) {
  // The list a connection's own user may see, whatever name and department
  // the request gives (the administrator's name lists every room).
  ControlPacket request = record.head();
  std::string name;
  {
    sys::MutexLock lock(m_sessionLock);
    if (const std::string* registered = registeredName(record.connection.get()))
      name = *registered;
    else if (auto login = m_loginByConnection.find(record.connection.get());
             login != m_loginByConnection.end())
      name = login->second.name;
  }
  const auto grant = name.empty() ? std::nullopt : m_grants.FindLive(name);
  if (!grant) {
    m_log.Write("丢弃会议室列表请求: 没有登录 (%s)", record.connection->Describe());
    return;
  }
  SetName(request.nameA, name);
  request.value = grant->deptId;
  SendRoomList(record.connection, request);
}

void CMainFrame::onRoomJoinRecord(ControlRecord& record) {
  const PeerPtr& connection = record.connection;
  const auto join = record.image<ControlTextPacket>();
  std::string roomText, password;
  if (!ParseRoomJoin(join, roomText, password)) {
    m_log.Write("丢弃会议室记录: 文本无结束符 (%s)", connection->Describe());
    return;
  }
  // On a login connection: the admission. A registered session that moves
  // to another room needs the admission to it, as a login would have; its
  // 104 then finds it in the grant. Otherwise the connection joins.
  bool loginConnection;
  std::string name;
  {
    sys::MutexLock lock(m_sessionLock);
    loginConnection = m_loginByConnection.count(connection.get()) != 0;
    const std::string* found = registeredName(connection.get());
    auto room = m_roomByConnection.find(connection.get());
    if (found && room != m_roomByConnection.end() && room->second.room != roomText) name = *found;
  }
  if (loginConnection)
    OnAdmissionRequest(connection, roomText, password);
  else if (!name.empty())
    OnRoomChangeRequest(connection, name, roomText, password);
  else
    OnRoomJoin(roomText, connection);
}

void CMainFrame::SendClientUpdateUrl(const PeerPtr& connection) {
  if (!m_settings.AutoUpdate()) return;
  ControlPacketEx p = loginRecord(ControlType::UpdateAddress);
  p.autoUpdate = 1;
  const std::string url = m_settings.ClientUpdateUrl();
  if (!url.empty() && url.size() < 100) std::memcpy(p.address, url.data(), url.size());
  connection->Send(&p, sizeof p);
}

void CMainFrame::OnLogin(const PeerPtr& connection, const ControlPacket& request) {
  ControlPacket record = request;
  const std::string name = GetName(record.nameA);
  const std::string password = GetName(record.nameB);
  const int role = record.p41;
  const std::string who = utf8(name);
  const std::string from = connection->Describe();

  // 1. Which login records this server takes.
  const int webLogin = m_settings.WebLogin();
  const bool typeAllowed = record.type == static_cast<uint8_t>(ControlType::LoginRequest)
                               ? (webLogin == 0 || webLogin == 3)
                               : (webLogin == 1 || webLogin == 3);
  if (!typeAllowed) {
    m_log.Write("拒绝登录: 用户%s 来自%s 登录类型%d不被WebLogin=%d允许", who, from, record.type, webLogin);
    // The user is told why: otherwise the refusal reads as a wrong password.
    const bool commandLine = record.type == static_cast<uint8_t>(ControlType::LoginNoCheck);
    SendLoginReply(LoginVerdict::WrongPassword, connection, record, {},
                   gbk(commandLine ? kCommandLineLoginRefusedText : kDialogLoginRefusedText));
    return;
  }
  m_log.Write("验证用户%s用户名和密码", who);
  SendClientUpdateUrl(connection);

  // 2. A name with a control session cannot log in again.
  {
    sys::MutexLock lock(m_sessionLock);
    if (m_controlByName.count(name)) {
      m_log.Write("拒绝登录: 用户%s 来自%s 已经登录", who, from);
      SendLoginReply(LoginVerdict::AlreadyLoggedIn, connection, record);
      return;
    }
  }
  // Nor one logged in on the second channel (whose holder must prove it is alive).
  if (TcpChannel* channel = m_channel.load(); channel && channel->HasClients() && channel->IsLoggedIn(name)) {
    m_log.Write("拒绝登录: 用户%s 来自%s 已经在TCP通道登录", who, from);
    SendLoginReply(LoginVerdict::AlreadyLoggedIn, connection, record);
    return;
  }

  const uint32_t address = connection->RemoteIPv4();
  if (loginThrottled(address, name)) {
    m_log.Write("拒绝登录: 用户%s 来自%s 失败次数过多", who, from);
    SendLoginReply(LoginVerdict::WrongPassword, connection, record, {},
                   gbk("登录失败次数过多，请一分钟后再试"));
    return;
  }

  // 3. The password test and what the user's row says.
  const bool check = m_settings.PassWordValidate();
  bool accepted = false;
  StoreUser user;
  {
    // The store serialises its own steps; the slow hash check runs outside
    // every lock, so one login never stalls the others.
    if (!dbOpen()) {
      if (check) {
        // The check cannot run: refuse rather than leave the client waiting.
        m_log.Write("拒绝登录: 用户%s 来自%s 数据库未打开", who, from);
        SendLoginReply(LoginVerdict::WrongPassword, connection, record, {}, gbk(kNoDatabaseLoginText));
        return;
      }
      accepted = true;
    } else {
      PasswordCheck result = m_db->CheckUserPassword(name, password, role);
      if (result == PasswordCheck::Failed) {
        m_log.Write("拒绝登录: 用户%s 来自%s 数据库查询失败", who, from);
        SendLoginReply(LoginVerdict::WrongPassword, connection, record, {}, gbk(kNoDatabaseLoginText));
        return;
      }
      accepted = result == PasswordCheck::Match || !check;
      if (accepted) {
        if (auto row = m_db->ReadUser(name)) user = *row;
      }
    }
  }
  if (!accepted) {
    noteLoginFailure(address, name);
    m_log.Write("拒绝登录: 用户%s 来自%s 用户名、密码或角色不对", who, from);
    SendLoginReply(LoginVerdict::WrongPassword, connection, record);
    return;
  }

  // 4. Accepted: the user's department goes into the request, the assigned
  // room is announced when it may be entered.
  if (user.found) {
    record.value = user.deptId;
    if (user.roomId != 0 && CanEnterRoom(user.roomId)) {
      ControlPacketEx info = loginRecord(ControlType::UserRoomInfo);
      info.control.room = static_cast<uint8_t>(user.roomId);
      connection->Send(&info, sizeof info);
    }
  }
  const bool chairman = check && role == 1 && user.found && user.isChairMan;
  const std::string token = m_grants.Issue(name, address, connection.get(), chairman, user.deptId, role == 1);
  // A token kept for an earlier session of the name is stale now.
  if (dbOpen()) m_db->DeleteSession(name);
  {
    sys::MutexLock lock(m_sessionLock);
    m_loginByConnection[connection.get()] = LoginState{name, chairman, {}};
  }
  SendLoginReply(LoginVerdict::Accepted, connection, record, token);
}

void CMainFrame::SendLoginReply(uint8_t verdict, const PeerPtr& connection, ControlPacket& record,
                                const std::string& token, const std::string& text) {
  if (!connection) return;
  ControlPacketEx p = loginRecord(ControlType::LoginRequest);
  p.control.p40 = m_settings.PassWordValidate() ? 1 : 0;
  p.isP2PVideo = m_settings.IsP2PVideo() ? 1 : 0;
  p.isP2PAudio = m_settings.IsP2PAudio() ? 1 : 0;
  p.verdict = verdict;
  if (verdict == LoginVerdict::Accepted) SetSessionToken(p, token);
  std::memcpy(p.address, text.data(), std::min(text.size(), sizeof p.address - 1));
  connection->Send(&p, sizeof p);
  if (verdict != LoginVerdict::Accepted) return;
  if (m_mediaHooks.sendSlaveOffers) m_mediaHooks.sendSlaveOffers(connection);
  SendRoomList(connection, record);
}

void CMainFrame::SendRoomList(const PeerPtr& connection, const ControlPacket& request) {
  const std::string requester = GetName(request.nameA);
  const int32_t deptId = request.value;
  ControlPacketEx end = loginRecord(ControlType::RoomList);
  end.control.p41 = 1;

  if (!dbOpen()) {
    connection->Send(&end, sizeof end);
    return;
  }
  auto rooms = m_db->ListRooms();
  if (!rooms) {
    m_log.Write("会议室列表查询失败 (%s)", connection->Describe());
    return;
  }
  const int64_t today = m_clocks.today();
  for (const StoreRoom& room : *rooms) {
    if (!roomdates::IsRoomTimeValid(room.beginTime, room.endTime, today)) continue;
    if (room.roomDeptShow != 0 && requester != "adm" && deptId != room.roomDeptId) continue;
    RoomListEntry entry;
    entry.roomId = room.roomId;
    entry.roomName = room.roomName;
    entry.postUsername = room.postUsername;
    entry.isPW = room.ispw;
    entry.onlineCount = static_cast<uint8_t>(GetRoomUserCount(room.roomId));
    entry.limitVideo = room.limitVideo;
    entry.limitFile = room.limitFile;
    entry.networkType = room.type;
    {
      sys::MutexLock lock(m_sessionLock);
      entry.locked = m_lockedRooms.count(entry.roomName) != 0;
    }
    entry.attendNum = room.attendNum;
    ControlPacketEx p = MakeRoomListEntry(entry);
    connection->Send(&p, sizeof p);
  }
  connection->Send(&end, sizeof end);
}

void CMainFrame::AddLoginInfo(const std::string& userName, const std::string& roomName,
                              const std::string& type) {
  if (!dbOpen()) return;
  m_db->AddLoginInfo(userName, roomName, type, m_clocks.nowText());
}

AdmissionCode CMainFrame::DecideAdmission(const std::string& roomText, const std::string& password,
                                          bool chairman, const char** reason) {
  *reason = "";
  // Without a database there are no room rules to apply.
  if (!dbOpen()) return AdmissionCode::Admitted;
  const int32_t roomId = TextToInt(roomText);
  auto rows = m_db->ReadRoom(roomId);
  if (!rows || rows->empty()) {
    *reason = "会议室不存在";
    return AdmissionCode::WrongPassword;
  }
  const StoreRoom room = rows->front();
  if (!roomdates::IsRoomTimeValid(room.beginTime, room.endTime, m_clocks.today())) {
    *reason = "不在会议室的有效日期内";
    return AdmissionCode::OutsideDates;
  }
  if (room.attendNum > 0 && GetRoomUserCount(roomId) >= room.attendNum) {
    *reason = "会议室超过设定的最大人数";
    return AdmissionCode::Full;
  }
  bool locked;
  {
    sys::MutexLock lock(m_sessionLock);
    locked = m_lockedRooms.count(room.roomName) != 0;
  }
  if (locked && !chairman) {
    *reason = "会议室被锁定";
    return AdmissionCode::Locked;
  }
  // The hash check runs outside every lock.
  if ((room.ispw == "1" || room.ispw == "3") && room.hasPassword &&
      m_db->CheckRoomPassword(roomId, password) != PasswordCheck::Match) {
    *reason = "会议室的密码不对";
    return AdmissionCode::WrongPassword;
  }
  if ((room.ispw == "2" || room.ispw == "3") && !chairman) {
    *reason = "需要主席审批";
    return AdmissionCode::NeedsApproval;
  }
  return AdmissionCode::Admitted;
}

void CMainFrame::OnAdmissionRequest(const PeerPtr& connection, const std::string& roomText,
                                    const std::string& password) {
  LoginState login;
  {
    sys::MutexLock lock(m_sessionLock);
    auto it = m_loginByConnection.find(connection.get());
    if (it == m_loginByConnection.end()) return;
    login = it->second;
  }
  const char* reason = "";
  const AdmissionCode code = DecideAdmission(roomText, password, login.chairman, &reason);
  const std::string who = utf8(login.name);
  if (code == AdmissionCode::NeedsApproval) {
    sys::MutexLock lock(m_sessionLock);
    auto it = m_loginByConnection.find(connection.get());
    if (it != m_loginByConnection.end()) it->second.approvalRoom = roomText;
  }
  if (code == AdmissionCode::Admitted) {
    m_grants.SetAdmission(connection.get(), roomText);
    m_log.Write("用户%s获准进入会议室%s", who, roomText);
  } else {
    m_log.Write("拒绝进入会议室: 用户%s 会议室%s %s", who, roomText, reason);
  }
  ControlPacket p = MakeAdmissionAnswer(code);
  connection->Send(&p, sizeof p);
}

void CMainFrame::OnRoomChangeRequest(const PeerPtr& connection, const std::string& name,
                                     const std::string& roomText, const std::string& password) {
  auto grant = m_grants.FindLive(name);
  const char* reason = "没有有效的登录令牌";
  AdmissionCode code = AdmissionCode::WrongPassword;
  if (grant) code = DecideAdmission(roomText, password, grant->chairman, &reason);
  if (code == AdmissionCode::NeedsApproval) {
    // The chairman's approval, once given, lets the member in once; until
    // then the member may wait for it.
    sys::MutexLock lock(m_sessionLock);
    auto approved = m_changeApproved.find(name);
    if (approved != m_changeApproved.end() && approved->second == roomText) {
      m_changeApproved.erase(approved);
      m_changeAwaitingApproval.erase(connection.get());
      code = AdmissionCode::Admitted;
    } else {
      m_changeAwaitingApproval[connection.get()] = roomText;
    }
  }
  if (code != AdmissionCode::Admitted) {
    // The session stays where it is; the client is told why.
    m_log.Write("拒绝进入会议室: 用户%s 会议室%s %s", utf8(name), roomText, reason);
    ControlPacket p = MakeAdmissionAnswer(code);
    connection->Send(&p, sizeof p);
    return;
  }
  m_grants.SetSessionAdmission(name, roomText);
  m_log.Write("用户%s获准进入会议室%s", utf8(name), roomText);
  // Told first, so that the client knows the records after it are the move's.
  ControlPacket p = MakeAdmissionAnswer(code);
  connection->Send(&p, sizeof p);
  if (m_mediaHooks.userMoved) m_mediaHooks.userMoved(name);
  OnRoomJoin(roomText, connection);
}

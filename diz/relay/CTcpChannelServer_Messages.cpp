// The second channel's records of sessions and rooms: the room list and
// the assigned room after a login, the room entry with the member list,
// presence both ways, text, modes, requests to speak, view syncs and the
// records relayed between the channel's clients.
#include <cstring>

#include "common/records/ProtocolRecords.h"
#include "diz/conference/CMainFrame.h"
#include "diz/relay/CTcpChannelServer.h"
#include "diz/rooms/RoomDates.h"
#include "kernel/CZqKernel_String.h"

using namespace tcpchannel;

namespace {

std::string utf8(const std::string& gbk) { return CZqKernel_String::Ansi2UTF8(gbk); }
const std::string& everybody() {
  static const std::string kAll = CZqKernel_String::UTF82Ansi("全部");
  return kAll;
}

// Record 19 or 24: int32 number, the name at 4, byte 34.
std::vector<uint8_t> memberRecord(TcpType type, int32_t number, const std::string& name, uint8_t flag) {
  uint8_t body[36] = {};
  PutI32(body, number);
  PutName(body + 4, name);
  body[34] = flag;
  return MakeRecord(type, body, sizeof body);
}

// Control type 88 for a control session: a channel user came (byte 40 = 0)
// or left (1).
ControlTextPacket userListChange(const std::string& name, int32_t number, bool gone) {
  ControlTextPacket p(ControlType::UserListChange);
  p.control.operation = 0;
  p.control.value = number;
  SetName(p.control.nameA, name);
  p.control.p40 = gone ? 1 : 0;
  return p;
}
constexpr size_t kUserListChangeSize = 77;

// The text record: target at 0, sender at 30, room at 60, length at 64.
std::vector<uint8_t> textRecord(const std::string& target, const std::string& sender, int32_t roomId,
                                const std::string& text) {
  std::vector<uint8_t> body(68 + text.size());
  PutName(body.data(), target);
  PutName(body.data() + 30, sender);
  PutI32(body.data() + 60, roomId);
  PutI32(body.data() + 64, static_cast<int32_t>(text.size()));
  std::memcpy(body.data() + 68, text.data(), text.size());
  return MakeRecord(TcpType::Text, body);
}

// A control session's chat record: sender at 8, target at 44, the text
// with its NUL after the character format (at most 863 text bytes).
std::vector<uint8_t> chatRecord(const std::string& sender, const std::string& target,
                                const std::string& text) {
  ChatPacket p;
  SetName(p.control.nameA, sender);
  SetName(p.control.nameB, target);
  const size_t n = GbkFitLength(text, 863);
  std::vector<uint8_t> out(sizeof p + n + 1, 0);
  std::memcpy(out.data(), &p, sizeof p);
  std::memcpy(out.data() + sizeof p, text.data(), n);
  return out;
}

}  // namespace

// --- After a login

bool CTcpChannelServer::sendAssignedRoom(CTcpChannelClient& client, const std::string& name) {
  ServerStore* store = m_frame.OpenStore();
  if (!store) return false;
  auto user = store->ReadUser(name);
  if (!user || !user->found || user->roomId == 0 || !m_frame.CanEnterRoom(user->roomId)) return false;
  auto rows = store->ReadRoom(user->roomId);
  if (!rows || rows->empty()) return false;
  ControlPacket p;
  p.operation = static_cast<uint8_t>(user->roomId);
  p.value = m_frame.NewUserNumber(name);
  SetName(p.nameA, rows->back().roomName);
  client.PushSend(MakeRecord(TcpType::AssignedRoom, &p, sizeof p));
  return true;
}

void CTcpChannelServer::sendRoomList(CTcpChannelClient& client, int32_t deptId) {
  const std::string name = sessionOf(client).name;
  if (ServerStore* store = m_frame.OpenStore()) {
    auto rooms = store->ListRooms();
    if (rooms) {
      const int64_t today = roomdates::LocalToday();
      for (const StoreRoom& room : *rooms) {
        if (!roomdates::IsRoomTimeValid(room.beginTime, room.endTime, today)) continue;
        const int online = m_frame.GetRoomUserCount(room.roomId);
        if (room.attendNum > 0 && online >= room.attendNum) continue;
        if (room.roomDeptShow != 0 && room.roomDeptId != deptId) continue;
        // The room password stays with the server: bytes 72-101 are zero.
        uint8_t body[104] = {};
        PutI32(body, room.roomId);
        PutI32(body + 4, online);
        PutI32(body + 8, room.attendNum);
        PutName(body + 12, room.roomName);
        PutName(body + 42, room.ispw);
        client.PushSend(MakeRecord(TcpType::RoomEntry, body, sizeof body));
      }
    } else {
      m_frame.Log().Write("TCP通道会议室列表查询失败 (%s)", client.Describe());
    }
  }
  // The end record always comes, so the peer never waits for a list.
  uint8_t end[104] = {};
  PutI32(end + 4, m_frame.NewUserNumber(name));
  end[102] = 1;
  client.PushSend(MakeRecord(TcpType::RoomEntry, end, sizeof end));
}

// --- Entering a room (record 18: int32 room id)

void CTcpChannelServer::onEnterRoom(CTcpChannelClient& client, const uint8_t* body, size_t) {
  const int32_t roomId = GetI32(body);
  const Session s = sessionOf(client);
  const std::string roomText = std::to_string(roomId);
  if (roomId < 0 || roomId == s.roomId) return;

  // The room's rules as for a control login; a room with a password or an
  // approval admits the users assigned to it (the record carries no
  // password), and the chairman passes the approval.
  bool assigned = false;
  if (ServerStore* store = m_frame.OpenStore())
    if (auto user = store->ReadUser(s.name); user && user->found) assigned = user->roomId == roomId;
  bool chairmanLogin;
  {
    sys::ReaderLock lock(m_lock);
    chairmanLogin = client.m_chairmanLogin;
  }
  const char* reason = "";
  AdmissionCode code = m_frame.DecideAdmission(roomText, std::string(), chairmanLogin, &reason);
  if (assigned && (code == AdmissionCode::WrongPassword || code == AdmissionCode::NeedsApproval))
    code = AdmissionCode::Admitted;
  if (m_frame.OpenStore()) {
    auto rows = m_frame.OpenStore()->ReadRoom(roomId);
    if (!rows || rows->empty()) {
      code = AdmissionCode::WrongPassword;
      reason = "会议室不存在";
    }
  }
  if (code != AdmissionCode::Admitted) {
    m_frame.Log().Write("拒绝TCP通道用户%s进入会议室%s %s", utf8(s.name), roomText, reason);
    return;
  }

  {
    sys::MutexLock lock(m_lock);
    client.m_roomId = roomId;
    client.m_isChairman = false;
  }
  if (s.roomId >= 0) {
    forgetMediaOf(client, s.name);
    announceDeparture(client.Id(), s.name, s.roomId);
    if (s.chairman) m_frame.ReleaseChairman(s.roomId, s.name);
  }
  if (chairmanLogin && m_frame.ClaimChairman(roomId, s.name)) {
    sys::MutexLock lock(m_lock);
    client.m_isChairman = true;
  }
  m_frame.Log().Write("TCP通道用户%s进入会议室%s", utf8(s.name), roomText);
  announceEntry(client, s.name, roomId);
  sendMemberList(client, roomId);
  sendRoomSettings(client, roomId);
  sendPendingFiles(client, s.name, roomId);
}

void CTcpChannelServer::announceEntry(CTcpChannelClient& client, const std::string& name, int32_t roomId) {
  const int32_t number = m_frame.UserNumber(name);
  const ControlTextPacket change = userListChange(name, number, false);
  for (const auto& [member, conn] : m_frame.RoomSessions(roomId)) conn->Send(&change, kUserListChangeSize);
  const auto record = memberRecord(TcpType::Presence, number, name, 1);
  sendToClients(record, [&](const CTcpChannelClient& c) { return &c != &client && c.m_roomId == roomId; });
}

void CTcpChannelServer::announceDeparture(int32_t id, const std::string& name, int32_t roomId) {
  const ControlTextPacket change = userListChange(name, 0, true);
  for (const auto& [member, conn] : m_frame.RoomSessions(roomId)) conn->Send(&change, kUserListChangeSize);
  const auto record = memberRecord(TcpType::Presence, 0, name, 0);
  sendToClients(record, [&](const CTcpChannelClient& c) { return c.Id() != id && c.m_roomId == roomId; });
}

void CTcpChannelServer::sendMemberList(CTcpChannelClient& client, int32_t roomId) {
  std::vector<std::string> names;
  for (const auto& [member, conn] : m_frame.RoomSessions(roomId)) names.push_back(member);
  {
    sys::ReaderLock lock(m_lock);
    for (const auto& [id, c] : m_clients)
      if (c->m_loggedIn && c->m_roomId == roomId) names.push_back(c->m_userName);
  }
  for (const std::string& n : names)
    client.PushSend(memberRecord(TcpType::Member, m_frame.UserNumber(n), n, 0));
  client.PushSend(memberRecord(TcpType::Member, 0, std::string(), 1));
}

void CTcpChannelServer::sendRoomSettings(CTcpChannelClient& client, int32_t roomId) {
  ServerStore* store = m_frame.OpenStore();
  if (!store) return;
  for (const StoreRoomSettings& row : store->ReadRoomSettings(roomId)) {
    uint8_t body[20] = {};
    PutI32(body + 4, ServerSettings::TextToInt(row.controlMode));
    PutI32(body + 8, ServerSettings::TextToInt(row.recordMode));
    PutI32(body + 12, ServerSettings::TextToInt(row.soundMode));
    PutI32(body + 16, ServerSettings::TextToInt(row.msgMode));
    client.PushSend(MakeRecord(TcpType::Modes, body, sizeof body));
  }
}

// --- Presence of the control sessions

void CTcpChannelServer::UserEntered(const std::string& name, int32_t number, int32_t roomId,
                                    const PeerPtr& connection) {
  std::vector<std::pair<std::string, ClientPtr>> clients;
  {
    sys::ReaderLock lock(m_lock);
    for (const auto& [id, c] : m_clients)
      if (c->m_loggedIn && c->m_roomId == roomId) clients.emplace_back(c->m_userName, c);
  }
  const auto record = memberRecord(TcpType::Presence, number, name, 1);
  for (const auto& [clientName, c] : clients) {
    if (connection) {
      const ControlTextPacket change = userListChange(clientName, m_frame.UserNumber(clientName), false);
      connection->Send(&change, kUserListChangeSize);
    }
    c->PushSend(record);
  }
}

void CTcpChannelServer::UserLeft(const std::string& name, int32_t roomId) {
  const auto record = memberRecord(TcpType::Presence, 0, name, 0);
  sendToClients(record, [&](const CTcpChannelClient& c) { return c.m_roomId == roomId; });
}

// --- Text (record 25): the room is the sender's, the sender its name.

void CTcpChannelServer::onText(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  if (size < 68) return;
  const Session s = sessionOf(client);
  const std::string target = NameAt(body, size, 0);
  std::string text(reinterpret_cast<const char*>(body + 68), size - 68);
  text.resize(GbkFitLength(text, 863));
  const auto record = textRecord(target, s.name, s.roomId, text);
  const auto chat = chatRecord(s.name, target, text);
  if (target == everybody()) {
    for (const auto& [member, conn] : m_frame.RoomSessions(s.roomId)) conn->Send(chat.data(), chat.size());
    sendToClients(record,
                  [&](const CTcpChannelClient& c) { return &c != &client && c.m_roomId == s.roomId; });
    return;
  }
  int32_t targetRoom = -1;
  if (PeerPtr conn = m_frame.ControlSession(target, &targetRoom)) {
    if (targetRoom == s.roomId) conn->Send(chat.data(), chat.size());
    return;
  }
  sys::ReaderLock lock(m_lock);
  for (const auto& [id, c] : m_clients)
    if (c->m_loggedIn && c->m_roomId == s.roomId && c->m_userName == target) {
      c->PushSend(record);
      break;
    }
}

bool CTcpChannelServer::RelayText(const std::string& target, const std::string& sender, int32_t roomId,
                                  const std::string& text) {
  const auto record = textRecord(target, sender, 0, text);
  if (target == everybody())
    return sendToClients(record, [&](const CTcpChannelClient& c) { return c.m_roomId == roomId; }) > 0;
  return sendToClients(record, [&](const CTcpChannelClient& c) {
           return c.m_roomId == roomId && c.m_userName == target;
         }) > 0;
}

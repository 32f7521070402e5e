// The second channel's relays: modes, requests to speak and their answers,
// view syncs both ways, and the records passed between its clients. A
// record doing a control type's work needs that type's right.
#include <cstring>

#include "common/records/ProtocolRecords.h"
#include "diz/conference/CMainFrame.h"
#include "diz/relay/CTcpChannelServer.h"
#include "kernel/CZqKernel_String.h"

using namespace tcpchannel;

namespace {

// View kinds: control byte 40 -> the channel's kind, and back. -1: none
// (not relayed).
constexpr int32_t kControlToTcp[7] = {-1, 0, 1, 3, 4, -1, -1};
constexpr int32_t kTcpToControlRoom[7] = {2, 1, -1, 3, 4, 0, 60};
constexpr int32_t kTcpToControlUser[7] = {2, 1, -1, 3, 4, 0, 0};
constexpr int32_t kTcpToTcpRoom[7] = {1, 0, -1, 3, 4, 5, 6};
constexpr int32_t kTcpToTcpUser[7] = {1, 0, -1, 3, 4, -1, -1};

int32_t convert(const int32_t (&table)[7], int32_t kind) { return kind >= 0 && kind < 7 ? table[kind] : -1; }

constexpr size_t kControl77 = 77;  // a control record and one zero byte

// A 77-byte control record of `type` for the control sessions.
std::vector<uint8_t> control77(const ControlPacket& p) {
  std::vector<uint8_t> out(kControl77, 0);
  std::memcpy(out.data(), &p, sizeof p);
  return out;
}

}  // namespace

// --- Modes (43): sound flag at 1, control mode at 3, record flag at 38.
void CTcpChannelServer::onModeChange(CTcpChannelClient& client, const uint8_t* body, size_t) {
  const Session s = sessionOf(client);
  const std::string roomText = std::to_string(s.roomId);
  if (!m_frame.IsChairman(roomText, s.name)) {
    m_frame.Log().Write("拒绝TCP通道用户%s的模式控制: 不是主席", CZqKernel_String::Ansi2UTF8(s.name));
    return;
  }
  const int32_t controlMode = body[3];
  const int32_t recordFlag = body[38] != 0;
  const int32_t soundFlag = body[1] != 0;
  m_frame.SaveRoomSettings(roomText, controlMode, recordFlag, soundFlag, -1);
  ControlPacket p(ControlType::ModeChange);
  p.p40 = static_cast<uint8_t>(controlMode);
  p.room = static_cast<uint8_t>(s.roomId);
  const auto record = control77(p);
  for (const auto& [member, conn] : m_frame.RoomSessions(s.roomId)) conn->Send(record.data(), record.size());
  uint8_t modes[20] = {};
  PutI32(modes + 4, controlMode);
  PutI32(modes + 8, recordFlag);
  PutI32(modes + 12, soundFlag);
  PutI32(modes + 16, -1);
  sendToClients(MakeRecord(TcpType::Modes, modes, sizeof modes),
                [&](const CTcpChannelClient& c) { return c.m_roomId == s.roomId; });
}

void CTcpChannelServer::RelayModeControl(int32_t roomId, int32_t mode) {
  uint8_t modes[20] = {};
  PutI32(modes + 4, mode);
  PutI32(modes + 8, -1);
  PutI32(modes + 12, -1);
  PutI32(modes + 16, -1);
  sendToClients(MakeRecord(TcpType::Modes, modes, sizeof modes),
                [&](const CTcpChannelClient& c) { return c.m_roomId == roomId; });
}

// --- Requests to speak (44) and their answers (45): the requester at 8 is
// the sender; an answer needs the chairman right.
void CTcpChannelServer::onRaiseHand(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const Session s = sessionOf(client);
  std::vector<uint8_t> own(body, body + size);
  own[0] = static_cast<uint8_t>(s.roomId);
  PutName(own.data() + 8, s.name);
  ControlPacket p(ControlType::SpeakRequest);
  SetName(p.nameB, s.name);
  p.room = static_cast<uint8_t>(s.roomId);
  const auto record = control77(p);
  for (const auto& [member, conn] : m_frame.RoomSessions(s.roomId)) conn->Send(record.data(), record.size());
  sendToClients(MakeRecord(TcpType::RaiseHand, own),
                [&](const CTcpChannelClient& c) { return c.m_roomId == s.roomId; });
}

void CTcpChannelServer::onRaiseHandReply(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const Session s = sessionOf(client);
  if (!m_frame.IsChairman(std::to_string(s.roomId), s.name)) return;
  const std::string target = NameAt(body, size, 8);
  ControlPacket p(ControlType::SpeakReply);
  SetName(p.nameB, target);
  p.room = static_cast<uint8_t>(s.roomId);
  int32_t room = -1;
  if (PeerPtr conn = m_frame.ControlSession(target, &room); conn && room == s.roomId) {
    const auto record = control77(p);
    conn->Send(record.data(), record.size());
  }
  sendToClients(MakeRecord(TcpType::RaiseHandReply, body, size),
                [&](const CTcpChannelClient& c) { return c.m_roomId == s.roomId && c.m_userName == target; });
}

void CTcpChannelServer::RelayRaiseHand(const std::string& requester, const std::string& target,
                                       int32_t roomId) {
  MediaHeader h;
  SetName(h.nameA, requester);
  const auto record = MakeRecord(TcpType::RaiseHand, &h, sizeof h);
  sendToClients(record, [&](const CTcpChannelClient& c) {
    return c.m_roomId == roomId && (target.empty() || c.m_userName == target);
  });
}

bool CTcpChannelServer::RelayRaiseHandReply(const std::string& target, int32_t roomId) {
  MediaHeader h;
  h.flagB = 1;
  const auto record = MakeRecord(TcpType::RaiseHandReply, &h, sizeof h);
  return sendToClients(record, [&](const CTcpChannelClient& c) {
           return c.m_roomId == roomId && c.m_userName == target;
         }) > 0;
}

// --- Records passed between the channel's clients of one room: with an
// empty name (41: at 0; 46, 61: at 8) to all of them but the sender, else
// to the first one of that name.
void CTcpChannelServer::relayInRoom(CTcpChannelClient& client, TcpType type, const uint8_t* body, size_t size,
                                    size_t nameOffset) {
  const Session s = sessionOf(client);
  const std::string target = NameAt(body, size, nameOffset);
  const auto record = MakeRecord(type, body, size);
  bool sent = false;
  sendToClients(record, [&](const CTcpChannelClient& c) {
    if (c.m_roomId != s.roomId) return false;
    if (target.empty()) return &c != &client;
    if (sent || c.m_userName != target) return false;
    return sent = true;
  });
}

void CTcpChannelServer::onPeerRelay41(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  relayInRoom(client, TcpType::PeerRelay41, body, size, 0);
}

void CTcpChannelServer::onPeerRelay(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  // 46 or 61: the type byte comes just before the body.
  relayInRoom(client, static_cast<TcpType>(body[-1]), body, size, 8);
}

void CTcpChannelServer::onRoomNotice(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const Session s = sessionOf(client);
  if (!m_frame.IsChairman(std::to_string(s.roomId), s.name)) return;
  sendToClients(MakeRecord(TcpType::RoomNotice, body, size),
                [&](const CTcpChannelClient& c) { return &c != &client && c.m_roomId == s.roomId; });
}

void CTcpChannelServer::RelayRoomNotice(int32_t roomId) {
  ControlPacket p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  p.operation = 0xFF;
  sendToClients(MakeRecord(TcpType::RoomNotice, &p, sizeof p),
                [&](const CTcpChannelClient& c) { return c.m_roomId == roomId; });
}

bool CTcpChannelServer::RelayUserNotice(const std::string& subject, const std::string& target, int32_t roomId,
                                        bool open) {
  ControlPacket p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  p.operation = open ? 1 : 0;
  SetName(p.nameA, subject);
  const auto record = MakeRecord(TcpType::OwnMediaNotice, &p, sizeof p);
  bool sent = false;
  sendToClients(record, [&](const CTcpChannelClient& c) {
    if (sent || c.m_roomId != roomId || c.m_userName != target) return false;
    return sent = true;
  });
  return sent;
}

// --- View syncs from the channel: 29 and 40 to the room (window index at
// 1, kind at 2, flag at 3, name at 8), 30 to one user.
void CTcpChannelServer::relayViewSyncToRoom(CTcpChannelClient& client, const uint8_t* body,
                                            bool chairmanSync) {
  const Session s = sessionOf(client);
  const int32_t kind = body[2];
  const bool flag = body[3] != 0;
  const int32_t index = body[1];
  const std::string name = NameAt(body, 76, 8);
  if (chairmanSync) {
    if (!m_frame.IsChairman(std::to_string(s.roomId), s.name)) return;
    // Kind 6 gives the chairman right up; kind 5 grants nothing.
    if (kind == 6) {
      m_frame.ReleaseChairman(s.roomId, s.name);
      sys::MutexLock lock(m_lock);
      client.m_isChairman = false;
    }
  }
  const int32_t controlKind = convert(kTcpToControlRoom, kind);
  const int32_t tcpKind = convert(kTcpToTcpRoom, kind);
  if (controlKind < 0 || tcpKind < 0) return;
  ControlPacket p(chairmanSync ? ControlType::ChairmanVideoSync : ControlType::VideoSlotSync);
  if (chairmanSync) p.flagA = 2;
  p.p40 = static_cast<uint8_t>(controlKind);
  p.p41 = flag ? 1 : 0;
  p.room = static_cast<uint8_t>(s.roomId);
  p.p43 = static_cast<uint8_t>(index);
  SetName(p.nameB, chairmanSync ? name : CZqKernel_String::UTF82Ansi("关闭视频"));
  for (const auto& [member, conn] : m_frame.RoomSessions(s.roomId)) conn->Send(&p, sizeof p);
  const int32_t nameNumber = std::max(0, m_frame.UserNumber(name));
  std::vector<std::pair<std::string, ClientPtr>> clients;
  {
    sys::ReaderLock lock(m_lock);
    for (const auto& [id, c] : m_clients)
      if (c.get() != &client && c->m_loggedIn && c->m_roomId == s.roomId)
        clients.emplace_back(c->m_userName, c);
  }
  const TcpType type = chairmanSync ? TcpType::ViewSyncRoom : TcpType::VideoSync;
  for (const auto& [clientName, c] : clients) {
    // A senior user's chairman view does not reach a junior one's flag.
    const bool junior = kind == 5 && nameNumber < std::max(0, m_frame.UserNumber(clientName));
    c->PushSend(MakeViewSync(type, tcpKind, name, junior ? false : flag, index));
  }
}

void CTcpChannelServer::onViewSyncRoom(CTcpChannelClient& client, const uint8_t* body, size_t) {
  relayViewSyncToRoom(client, body, true);
}

void CTcpChannelServer::onVideoSync(CTcpChannelClient& client, const uint8_t* body, size_t) {
  relayViewSyncToRoom(client, body, false);
}

// Record 30: subject at 0, target at 30, int32 flag at 60, kind at 64,
// int32 window index at 68.
void CTcpChannelServer::onViewSyncUser(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const Session s = sessionOf(client);
  if (!m_frame.IsChairman(std::to_string(s.roomId), s.name)) return;
  const std::string subject = NameAt(body, size, 0);
  const std::string target = NameAt(body, size, 30);
  const bool flag = GetI32(body + 60) != 0;
  const int32_t kind = body[64];
  const int32_t index = GetI32(body + 68);
  int32_t room = -1;
  if (PeerPtr conn = m_frame.ControlSession(target, &room)) {
    const int32_t controlKind = convert(kTcpToControlUser, kind);
    if (room != s.roomId || controlKind < 0) return;
    ControlPacket p(ControlType::ChairmanVideoSync);
    p.flagA = 2;
    p.p40 = static_cast<uint8_t>(controlKind);
    p.p41 = flag ? 1 : 0;
    p.room = static_cast<uint8_t>(s.roomId);
    p.p43 = static_cast<uint8_t>(index);
    SetName(p.nameB, subject);
    conn->Send(&p, sizeof p);
    return;
  }
  const int32_t tcpKind = convert(kTcpToTcpUser, kind);
  if (tcpKind < 0) return;
  const auto record = MakeViewSync(TcpType::ViewSyncUser, tcpKind, subject, flag, index);
  bool sent = false;
  sendToClients(record, [&](const CTcpChannelClient& c) {
    if (sent || c.m_roomId != s.roomId || c.m_userName != target) return false;
    return sent = true;
  });
}

// --- View syncs of the control sessions copied to the channel.
void CTcpChannelServer::MirrorViewSync(int32_t roomId, bool chairmanSync, int32_t kind,
                                       const std::string& name, bool flag, int32_t index) {
  const int32_t tcpKind = convert(kControlToTcp, kind);
  if (tcpKind < 0) return;
  const TcpType type = chairmanSync || flag ? TcpType::ViewSyncRoom : TcpType::VideoSync;
  sendToClients(MakeViewSync(type, tcpKind, name, flag, index),
                [&](const CTcpChannelClient& c) { return c.m_roomId == roomId; });
}

bool CTcpChannelServer::MirrorChairmanSyncTo(const std::string& target, int32_t roomId, int32_t kind,
                                             bool flag, int32_t index) {
  bool found = false;
  {
    sys::ReaderLock lock(m_lock);
    for (const auto& [id, c] : m_clients)
      if (c->m_loggedIn && c->m_roomId == roomId && c->m_userName == target) found = true;
  }
  if (!found) return false;
  const int32_t tcpKind = convert(kControlToTcp, kind);
  if (tcpKind >= 0)
    sendToClients(MakeViewSync(TcpType::ViewSyncRoom, tcpKind, target, flag, index),
                  [&](const CTcpChannelClient& c) { return c.m_roomId == roomId; });
  return true;
}

bool CTcpChannelServer::MirrorNewcomerState(const std::string& target, const std::string& sender,
                                            int32_t roomId, int32_t kind, bool flag, bool senderSenior,
                                            int32_t index) {
  std::vector<std::pair<bool, ClientPtr>> targets;
  {
    sys::ReaderLock lock(m_lock);
    for (const auto& [id, c] : m_clients)
      if (c->m_loggedIn && c->m_roomId == roomId && c->m_userName == target)
        targets.emplace_back(c->m_isChairman, c);
  }
  for (const auto& [chairman, c] : targets) {
    if (kind == 0) {
      const bool granted = flag && senderSenior && chairman;
      c->PushSend(
          MakeViewSync(TcpType::ViewSyncUser, flag ? 5 : 6, granted ? target : sender, granted, index));
    } else {
      const int32_t tcpKind = convert(kControlToTcp, kind);
      if (tcpKind >= 0) c->PushSend(MakeViewSync(TcpType::ViewSyncUser, tcpKind, sender, flag, index));
    }
  }
  return !targets.empty();
}

// --- A file offered to a user of the channel (record 71).
bool CTcpChannelServer::SendFileOffer(const std::string& user, int32_t roomId, const std::string& fileName) {
  uint8_t body[472] = {};
  body[0] = 0xFF;
  PutName(body + 1, fileName, 100);
  return sendToClients(MakeRecord(TcpType::FileOffer, body, sizeof body), [&](const CTcpChannelClient& c) {
           return c.m_roomId == roomId && c.m_userName == user;
         }) > 0;
}

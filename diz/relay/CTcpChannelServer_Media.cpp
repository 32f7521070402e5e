// The second channel's media and movies: its clients' subscriptions to
// each other and to the users of the media ports, the data records both
// ways, the own-media requests, and movies announced, watched and relayed
// across both kinds of users. A media record carries its publisher's name
// at 8; the server writes it. Names reach only the sender's room.
//
// Locks: m_lock is taken after the relays' media lock and a player's
// subscriber lock, never before them; whatever needs those (or the frame)
// is looked up before m_lock is taken or after it was released.
#include <algorithm>
#include <cstring>

#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "diz/conference/CMainFrame.h"
#include "diz/relay/CServer_Player.h"
#include "diz/relay/CTcpChannelServer.h"
#include "diz/relay/MediaRelay.h"
#include "sys/Tick.h"

using namespace tcpchannel;

namespace {

// What belongs to each medium of the channel.
struct MediumInfo {
  TcpType data;    // the record a client publishes with
  TcpType mirror;  // the record a media-port publisher's data reaches a client as
  TcpType start, stop;
  uint8_t switchCode;     // control type 8's medium
  MediaKind releaseKind;  // the media-port publisher's stop notice (share: none)
  std::map<std::string, CServer_Player*> MediaRelay::*publishers;
  CServer_Player::List list;
  uint32_t staleMs;
};
const MediumInfo kMedia[kMediaCount] = {
    {TcpType::Video, TcpType::Video, TcpType::StartVideo, TcpType::StopVideo, Medium::Video,
     MediaKind::CameraOff, &MediaRelay::m_videoPublishers, CServer_Player::List::Video,
     CServer_Player::kVideoStaleMs},
    {TcpType::Audio, TcpType::Audio, TcpType::StartAudio, TcpType::StopAudio, Medium::Audio,
     MediaKind::MicrophoneOff, &MediaRelay::m_audioPublishers, CServer_Player::List::Audio,
     CServer_Player::kAudioStaleMs},
    {TcpType::ShareData, TcpType::SharePicture, TcpType::StartShare, TcpType::StopShare, Medium::Documents,
     MediaKind{}, &MediaRelay::m_sharePublishers, CServer_Player::List::Share, CServer_Player::kShareStaleMs},
    {TcpType::Screen, TcpType::Screen, TcpType::StartScreen, TcpType::StopScreen, Medium::Screen,
     MediaKind::ScreenReleased, &MediaRelay::m_screenPublishers, CServer_Player::List::Screen,
     CServer_Player::kVideoStaleMs},
};

constexpr size_t kMediaHead = 40;
constexpr size_t kMaxRecord = 500'000;  // records this long or longer are never queued
// A media-port movie control record reaches a client only above this.
constexpr size_t kMinMovieRecordToTcp = 316;
constexpr size_t kMinMovieRecordToUdp = 280;

TcpMedium mediumOfData(uint8_t type) {
  switch (static_cast<TcpType>(type)) {
    case TcpType::Audio:
      return kAudio;
    case TcpType::ShareData:
      return kShare;
    case TcpType::Screen:
      return kScreen;
    default:
      return kVideo;
  }
}

template <typename T, typename V>
bool eraseFirst(std::vector<T>& list, const V& value) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (*it == value) {
      list.erase(it);
      return true;
    }
  return false;
}
template <typename T, typename V>
bool addOnce(std::vector<T>& list, const V& value) {
  if (std::find(list.begin(), list.end(), value) != list.end()) return false;
  list.push_back(value);
  return true;
}

// A copy of `body` with `name` written over the 30 bytes at 8.
std::vector<uint8_t> withName(const uint8_t* body, size_t size, const std::string& name) {
  std::vector<uint8_t> out(body, body + size);
  std::memset(out.data() + 8, 0, kNameSize);
  PutName(out.data() + 8, name);
  return out;
}

// The 40-byte movie records 63 and 64: the room at 0, a name at 8.
std::vector<uint8_t> movieRecord(TcpType type, int32_t roomId, const std::string& name) {
  uint8_t body[kMediaHead] = {};
  body[0] = static_cast<uint8_t>(roomId);
  PutName(body + 8, name);
  return MakeRecord(type, body, sizeof body);
}

// A 76-byte movie record of the media ports: operation `op` of kind 75.
ControlPacket udpMovieRecord(uint8_t op, const std::string& first, const std::string& second) {
  ControlPacket p;
  p.operation = op;
  p.type = static_cast<uint8_t>(MediaKind::Movie);
  SetName(p.nameA, first);
  SetName(p.nameB, second);
  return p;
}

bool holds(const std::vector<CTcpChannelClient::Source>& list, const PeerConnection* peer) {
  for (const auto& s : list)
    if (static_cast<const PeerConnection*>(s.peer.get()) == peer) return true;
  return false;
}

}  // namespace

CTcpChannelServer::ClientPtr CTcpChannelServer::firstNamed(const std::string& name, int32_t roomId) {
  for (const auto& [id, c] : m_clients)
    if (c->m_loggedIn && c->m_userName == name && (roomId < 0 || c->m_roomId == roomId) && !c->Quitting())
      return c;
  return nullptr;
}

CTcpChannelServer::ClientPtr CTcpChannelServer::findClient(int32_t id) {
  auto it = m_clients.find(id);
  return it == m_clients.end() ? nullptr : it->second;
}

// --- Data from a client (12, 13, 32, 38): to its media-port subscribers
// unchanged but for the sender field, and to its channel subscribers. The
// sender field is the name at 8 of the 40-byte media head; audio records,
// whose head is the 12-byte one of the audio port, name their sender by the
// number at 4.
void CTcpChannelServer::onMediaData(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const uint8_t type = body[-1];
  const TcpMedium medium = mediumOfData(type);
  if (size < (medium == kAudio ? sizeof(AudioPacket) : kMediaHead)) return;
  const std::string name = sessionOf(client).name;
  std::vector<uint8_t> data;
  if (medium == kAudio) {
    data.assign(body, body + size);
    m_relay.StampAudioSender(name, data.data(), data.size());
  } else {
    data = withName(body, size, name);
  }
  std::vector<RelayPeer> udp;
  std::vector<ClientPtr> tcp;
  {
    sys::ReaderLock lock(m_lock);
    udp = client.m_udpSubscribers[medium];
    for (int32_t id : client.m_tcpSubscribers[medium])
      if (ClientPtr c = findClient(id)) tcp.push_back(std::move(c));
  }
  // A subscriber whose queue has waited too long misses this record
  // rather than holding up the others.
  for (const RelayPeer& peer : udp)
    if (peer->QueueAge() <= kMedia[medium].staleMs) peer->SendNoWait(data.data(), data.size());
  if (tcp.empty() || data.size() + kHeadSize >= kMaxRecord) return;
  const std::vector<uint8_t> record = MakeRecord(static_cast<TcpType>(type), data);
  for (const ClientPtr& c : tcp) c->PushMedia(record);
}

// --- Subscriptions (14, 26, 39: room at 0, publisher at 4, medium at 34).
// The room is the sender's own.
void CTcpChannelServer::onSubscribe(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const uint8_t mediumByte = body[34];
  const std::string name = NameAt(body, size, 4);
  if (mediumByte >= kMediaCount || name.empty()) return;
  const auto medium = static_cast<TcpMedium>(mediumByte);
  const MediumInfo& info = kMedia[medium];
  const Session s = sessionOf(client);

  // A media-port publisher of the room: watched, and asked to send.
  int32_t room = -1;
  PeerPtr control = m_frame.ControlSession(name, &room);
  if (control && room == s.roomId) {
    RelayPeer peer;
    {
      sys::ReaderLock media(m_relay.m_mediaLock);
      auto it = (m_relay.*info.publishers).find(name);
      if (it != (m_relay.*info.publishers).end()) peer = it->second->Peer();
    }
    if (peer) {
      {
        sys::MutexLock lock(m_lock);
        if (!holds(client.m_watched[medium], peer.get())) client.m_watched[medium].push_back({name, peer});
      }
      ControlPacket p(ControlType::MediaSendSwitch);
      p.p40 = info.switchCode;
      p.p41 = 1;
      p.room = static_cast<uint8_t>(s.roomId);
      SetName(p.nameB, name);
      control->Send(&p, sizeof p);
      if (medium == kShare) {
        MediaHeader h;
        h.kind = static_cast<uint8_t>(MediaKind::WholeWhiteboardRequest);
        SetName(h.nameA, name);
        peer->SendNoWait(&h, sizeof h);
      }
    }
  }
  // A client of the room publishing on the channel.
  sys::MutexLock lock(m_lock);
  if (ClientPtr publisher = firstNamed(name, s.roomId)) {
    addOnce(publisher->m_tcpSubscribers[medium], client.Id());
    publisher->PushSend(MakeSignal(info.start));
  }
}

void CTcpChannelServer::onUnsubscribe(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const uint8_t mediumByte = body[34];
  if (mediumByte >= kMediaCount) return;
  unsubscribe(client, static_cast<TcpMedium>(mediumByte), NameAt(body, size, 4), true, true);
}

// The second form: the media-port publisher's video, and every medium of a
// channel publisher.
void CTcpChannelServer::onUnsubscribeAll(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const std::string name = NameAt(body, size, 4);
  if (body[34] == kVideo) unsubscribe(client, kVideo, name, true, false);
  for (size_t m = 0; m < kMediaCount; ++m) unsubscribe(client, static_cast<TcpMedium>(m), name, false, true);
}

void CTcpChannelServer::unsubscribe(CTcpChannelClient& client, TcpMedium medium, const std::string& name,
                                    bool udp, bool tcp) {
  if (name.empty()) return;
  if (udp) {
    RelayPeer released;
    {
      sys::MutexLock lock(m_lock);
      auto& watched = client.m_watched[medium];
      for (auto it = watched.begin(); it != watched.end(); ++it)
        if (it->name == name) {
          released = it->peer;
          watched.erase(it);
          break;
        }
    }
    if (released && medium != kShare) releaseIfUnwatched(medium, name, released);
  }
  if (!tcp) return;
  const int32_t roomId = sessionOf(client).roomId;
  sys::MutexLock lock(m_lock);
  if (ClientPtr publisher = firstNamed(name, roomId)) {
    auto& subscribers = publisher->m_tcpSubscribers[medium];
    eraseFirst(subscribers, client.Id());
    if (subscribers.empty() && publisher->m_udpSubscribers[medium].empty())
      publisher->PushSend(MakeSignal(kMedia[medium].stop));
  }
}

void CTcpChannelServer::releaseIfUnwatched(TcpMedium medium, const std::string& name, const RelayPeer& peer) {
  if (!IsSourceFree(medium, peer.get())) return;
  const MediumInfo& info = kMedia[medium];
  sys::ReaderLock media(m_relay.m_mediaLock);
  auto it = (m_relay.*info.publishers).find(name);
  if (it == (m_relay.*info.publishers).end() || it->second->Peer() != peer) return;
  CServer_Player& player = *it->second;
  {
    sys::ReaderLock lock(player.m_subscriberLock);
    const auto& list = medium == kVideo   ? player.m_videoSubscribers
                       : medium == kAudio ? player.m_audioSubscribers
                                          : player.m_screenSubscribers;
    if (!list.empty()) return;
  }
  player.SendNotice(info.releaseKind, std::string());
}

bool CTcpChannelServer::IsSourceFree(TcpMedium medium, const PeerConnection* publisher) {
  sys::ReaderLock lock(m_lock);
  for (const auto& [id, c] : m_clients)
    if (holds(c->m_watched[medium], publisher)) return false;
  return true;
}

void CTcpChannelServer::forgetMediaOf(CTcpChannelClient& client, const std::string& name) {
  std::vector<std::pair<TcpMedium, CTcpChannelClient::Source>> sources;
  std::vector<std::pair<ClientPtr, TcpType>> stops;
  {
    sys::MutexLock lock(m_lock);
    for (size_t m = 0; m < kMediaCount; ++m) {
      for (auto& source : client.m_watched[m])
        sources.emplace_back(static_cast<TcpMedium>(m), std::move(source));
      client.m_watched[m].clear();
      client.m_udpSubscribers[m].clear();
      client.m_tcpSubscribers[m].clear();
    }
    client.m_movieWatchers.clear();
    for (const auto& [id, c] : m_clients) {
      if (c.get() == &client) continue;
      for (size_t m = 0; m < kMediaCount; ++m)
        if (eraseFirst(c->m_tcpSubscribers[m], client.Id()) && c->m_tcpSubscribers[m].empty() &&
            c->m_udpSubscribers[m].empty())
          stops.emplace_back(c, kMedia[m].stop);
      eraseFirst(c->m_movieWatchers, client.Id());
    }
    for (auto& [publisher, ids] : m_udpMovieWatchers) std::erase(ids, client.Id());
    m_tcpMoviePublishers.erase(name);
    m_tcpMovieWatchers.erase(name);
  }
  for (const auto& [c, type] : stops) c->PushSend(MakeSignal(type));
  for (const auto& [medium, source] : sources)
    if (medium != kShare) releaseIfUnwatched(medium, source.name, source.peer);
}

// --- What the media relays ask

void CTcpChannelServer::MirrorUdpMedia(TcpMedium medium, const PeerConnection* publisher,
                                       const uint8_t* record, size_t length) {
  if (length + kHeadSize >= kMaxRecord) return;
  std::vector<uint8_t> out;
  sys::ReaderLock lock(m_lock);
  for (const auto& [id, c] : m_clients) {
    if (!holds(c->m_watched[medium], publisher)) continue;
    if (out.empty()) out = MakeRecord(kMedia[medium].mirror, record, length);
    c->PushMedia(out);
  }
}

bool CTcpChannelServer::AddUdpSubscriber(TcpMedium medium, const std::string& name, int32_t roomId,
                                         const RelayPeer& connection) {
  if (roomId < 0) return false;
  sys::MutexLock lock(m_lock);
  ClientPtr publisher = firstNamed(name, roomId);
  if (!publisher) return false;
  // The subscriber is in the list before the client hears it should send.
  addOnce(publisher->m_udpSubscribers[medium], connection);
  publisher->PushSend(MakeSignal(kMedia[medium].start));
  return true;
}

void CTcpChannelServer::RemoveUdpSubscriber(TcpMedium medium, const std::string& name,
                                            const PeerConnection* connection) {
  sys::MutexLock lock(m_lock);
  ClientPtr publisher = firstNamed(name, -1);
  if (!publisher) return;
  auto& list = publisher->m_udpSubscribers[medium];
  auto it = std::find_if(list.begin(), list.end(), [&](const RelayPeer& p) {
    return static_cast<const PeerConnection*>(p.get()) == connection;
  });
  if (it == list.end()) return;
  list.erase(it);
  if (list.empty() && publisher->m_tcpSubscribers[medium].empty())
    publisher->PushSend(MakeSignal(kMedia[medium].stop));
}

void CTcpChannelServer::RemoveUdpConnection(const PeerConnection* connection) {
  auto same = [&](const RelayPeer& p) { return static_cast<const PeerConnection*>(p.get()) == connection; };
  sys::MutexLock lock(m_lock);
  for (const auto& [id, c] : m_clients)
    for (size_t m = 0; m < kMediaCount; ++m) {
      std::erase_if(c->m_watched[m], [&](const CTcpChannelClient::Source& s) { return same(s.peer); });
      auto& list = c->m_udpSubscribers[m];
      if (std::erase_if(list, same) && list.empty() && c->m_tcpSubscribers[m].empty())
        c->PushSend(MakeSignal(kMedia[m].stop));
    }
  for (auto it = m_tcpMovieWatchers.begin(); it != m_tcpMovieWatchers.end();) {
    std::erase_if(it->second, same);
    it = it->second.empty() ? m_tcpMovieWatchers.erase(it) : std::next(it);
  }
}

// --- Own media (59: open at 0, room at 2, target at 8): the record comes
// back to the sender as 60; a media-port target gets control type 91 (and,
// with the channel on, hears the sender), a channel target record 60.
void CTcpChannelServer::onOwnMedia(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const Session s = sessionOf(client);
  const std::string target = NameAt(body, size, 8);
  const bool open = body[0] != 0;
  client.PushSend(MakeRecord(TcpType::OwnMediaNotice, body, size));
  int32_t room = -1;
  PeerPtr control = m_frame.ControlSession(target, &room);
  if (control && room == s.roomId) {
    if (m_frame.CopiesToChannel()) {
      RelayPeer audio;
      {
        sys::ReaderLock media(m_relay.m_mediaLock);
        auto it = m_relay.m_audioPublishers.find(target);
        if (it != m_relay.m_audioPublishers.end()) audio = it->second->Peer();
      }
      if (audio && open) {
        sys::MutexLock lock(m_lock);
        addOnce(client.m_udpSubscribers[kAudio], audio);
        client.PushSend(MakeSignal(TcpType::StartAudio));
      } else if (audio) {
        RemoveUdpSubscriber(kAudio, s.name, audio.get());
      }
    }
    ControlPacket p(ControlType::OwnVideoRequest);
    SetName(p.nameA, s.name);
    p.p41 = open ? 1 : 0;
    p.room = static_cast<uint8_t>(s.roomId);
    control->Send(&p, sizeof p);
    return;
  }
  const auto record = MakeRecord(TcpType::OwnMediaNotice, withName(body, size, s.name));
  sys::ReaderLock lock(m_lock);
  if (ClientPtr c = firstNamed(target, s.roomId)) c->PushSend(record);
}

// --- Movies of the channel's clients

// 63: the sender's own movie to the room's clients (and once to the room's
// media-port users), or a movie announced to one client.
void CTcpChannelServer::onMovieAnnounce(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const Session s = sessionOf(client);
  const std::string name = NameAt(body, size, 8);
  if (name == s.name) {
    sendToClients(movieRecord(TcpType::MovieAnnounce, s.roomId, s.name),
                  [&](const CTcpChannelClient& c) { return &c != &client && c.m_roomId == s.roomId; });
    announceTcpMovie(s.name, s.roomId);
    return;
  }
  sendToClients(movieRecord(TcpType::MovieAnnounce, s.roomId, s.name),
                [&](const CTcpChannelClient& c) { return c.m_roomId == s.roomId && c.m_userName == name; });
}

void CTcpChannelServer::announceTcpMovie(const std::string& name, int32_t roomId) {
  {
    sys::MutexLock lock(m_lock);
    if (!m_tcpMoviePublishers.emplace(name, roomId).second) return;
  }
  std::vector<std::string> members;
  for (const auto& [member, conn] : m_frame.RoomSessions(roomId)) members.push_back(member);
  ControlPacket p = udpMovieRecord(MediaOp::MovieAnnounce, name, std::string());
  p.room = static_cast<uint8_t>(roomId);
  sys::ReaderLock media(m_relay.m_mediaLock);
  for (const std::string& member : members) {
    auto it = m_relay.m_screenConnections.find(member);
    if (it != m_relay.m_screenConnections.end()) it->second->Peer()->Send(&p, sizeof p);
  }
}

void CTcpChannelServer::AnnounceMoviesTo(const std::string& name, int32_t roomId) {
  std::vector<std::string> publishers;
  {
    sys::ReaderLock lock(m_lock);
    for (const auto& [publisher, room] : m_tcpMoviePublishers)
      if (room == roomId) publishers.push_back(publisher);
  }
  if (publishers.empty()) return;
  sys::MutexLock media(m_relay.m_mediaLock);
  auto it = m_relay.m_screenConnections.find(name);
  for (const std::string& publisher : publishers) {
    ControlPacket p = udpMovieRecord(MediaOp::MovieAnnounce, publisher, std::string());
    p.room = static_cast<uint8_t>(roomId);
    if (it != m_relay.m_screenConnections.end()) {
      it->second->Peer()->Send(&p, sizeof p);
    } else {
      MediaRelay::PendingPacket& pending = m_relay.m_pendingPackets[name];
      pending.bytes.assign(reinterpret_cast<const uint8_t*>(&p),
                           reinterpret_cast<const uint8_t*>(&p) + sizeof p);
      pending.tick = sys::TickCount32();
    }
  }
}

// 64: the sender watches the movie of the client or media-port user at 8.
void CTcpChannelServer::onMovieWatch(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  const Session s = sessionOf(client);
  const std::string name = NameAt(body, size, 8);
  if (name.empty()) return;
  const auto record = movieRecord(TcpType::MovieWatch, s.roomId, s.name);
  bool found = false;
  {
    sys::MutexLock lock(m_lock);
    for (const auto& [id, c] : m_clients)
      if (c->m_loggedIn && c->m_roomId == s.roomId && c->m_userName == name) {
        addOnce(c->m_movieWatchers, client.Id());
        c->PushSend(record);
        found = true;
      }
  }
  if (found) return;
  int32_t room = -1;
  if (!m_frame.ControlSession(name, &room) || room != s.roomId) return;
  RelayPeer publisher;
  {
    sys::ReaderLock media(m_relay.m_mediaLock);
    auto it = m_relay.m_screenConnections.find(name);
    if (it != m_relay.m_screenConnections.end()) publisher = it->second->Peer();
  }
  if (!publisher) return;
  {
    sys::MutexLock lock(m_lock);
    addOnce(m_udpMovieWatchers[name], client.Id());
  }
  const ControlPacket p = udpMovieRecord(MediaOp::MovieInfoRequest, s.name, name);
  publisher->Send(&p, sizeof p);
}

// 65: a movie control record (room at 0, target at 8, data from 40).
void CTcpChannelServer::onMovieControl(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  if (size < kMediaHead) return;
  const Session s = sessionOf(client);
  const std::string name = NameAt(body, size, 8);
  const auto record = MakeRecord(TcpType::MovieControl, body, size);
  if (sendToClients(record, [&](const CTcpChannelClient& c) {
        return c.m_roomId == s.roomId && c.m_userName == name;
      }) > 0)
    return;
  if (size < kMinMovieRecordToUdp) return;
  int32_t room = -1;
  if (!m_frame.ControlSession(name, &room) || room != s.roomId) return;
  ControlPacket head = udpMovieRecord(MediaOp::MovieInfo, s.name, name);
  head.flagA = body[2];
  head.flagB = body[3];
  std::memcpy(&head.value, body + 4, sizeof head.value);
  head.room = static_cast<uint8_t>(s.roomId);
  std::vector<uint8_t> out(sizeof head + size - kMediaHead);
  std::memcpy(out.data(), &head, sizeof head);
  std::memcpy(out.data() + sizeof head, body + kMediaHead, size - kMediaHead);
  sys::ReaderLock media(m_relay.m_mediaLock);
  auto it = m_relay.m_screenConnections.find(name);
  if (it != m_relay.m_screenConnections.end()) it->second->Peer()->Send(out.data(), out.size());
}

// 66 (video), 67 (audio): to the clients and the media-port connections
// watching the sender's movie.
void CTcpChannelServer::onMovieData(CTcpChannelClient& client, const uint8_t* body, size_t size) {
  if (size < kMediaHead) return;
  const uint8_t type = body[-1];
  std::vector<uint8_t> data = withName(body, size, sessionOf(client).name);
  std::vector<ClientPtr> watchers;
  std::vector<RelayPeer> udp;
  {
    sys::ReaderLock lock(m_lock);
    for (int32_t id : client.m_movieWatchers)
      if (ClientPtr c = findClient(id)) watchers.push_back(std::move(c));
    if (auto it = m_tcpMovieWatchers.find(client.m_userName); it != m_tcpMovieWatchers.end())
      udp = it->second;
  }
  // Too long a record misses the channel's watchers only.
  if (!watchers.empty() && size + kHeadSize < kMaxRecord) {
    const auto record = MakeRecord(static_cast<TcpType>(type), data);
    for (const ClientPtr& c : watchers) c->PushMedia(record);
  }
  if (udp.empty() || size <= kMediaHead) return;
  data[0] =
      type == static_cast<uint8_t>(TcpType::MovieAudio) ? MediaOp::MovieAudioData : MediaOp::MovieVideoData;
  data[1] = static_cast<uint8_t>(MediaKind::Movie);
  for (const RelayPeer& peer : udp)
    if (peer->QueueAge() <= CServer_Player::kVideoStaleMs) peer->SendNoWait(data.data(), data.size());
}

// 68: the sender stops watching and showing movies.
void CTcpChannelServer::onMovieStop(CTcpChannelClient& client, const uint8_t*, size_t) {
  sys::MutexLock lock(m_lock);
  for (const auto& [id, c] : m_clients) eraseFirst(c->m_movieWatchers, client.Id());
  for (auto& [publisher, ids] : m_udpMovieWatchers) eraseFirst(ids, client.Id());
  m_tcpMoviePublishers.erase(client.m_userName);
  m_tcpMovieWatchers.erase(client.m_userName);
}

// --- Movies of the media ports

void CTcpChannelServer::RelayMovieDataToTcp(const std::string& name, const uint8_t* record, size_t length) {
  if (length <= kMediaHead || length + kHeadSize >= kMaxRecord) return;
  const TcpType type = record[0] == MediaOp::MovieAudioData ? TcpType::MovieAudio : TcpType::MovieVideo;
  std::vector<uint8_t> out;
  sys::ReaderLock lock(m_lock);
  auto it = m_udpMovieWatchers.find(name);
  if (it == m_udpMovieWatchers.end()) return;
  for (int32_t id : it->second)
    if (ClientPtr c = findClient(id)) {
      if (out.empty()) out = MakeRecord(type, record, length);
      c->PushMedia(out);
    }
}

bool CTcpChannelServer::UdpMovieAnnounced(const std::string& name) {
  sys::ReaderLock lock(m_lock);
  return m_udpMoviePublishers.count(name) > 0;
}

void CTcpChannelServer::AnnounceUdpMovie(const std::string& name, int32_t roomId) {
  {
    sys::MutexLock lock(m_lock);
    if (!m_udpMoviePublishers.emplace(name, roomId).second) return;
  }
  sendToClients(movieRecord(TcpType::MovieAnnounce, roomId, name),
                [&](const CTcpChannelClient& c) { return c.m_roomId == roomId; });
}

bool CTcpChannelServer::WatchTcpMovie(const std::string& tcpUser, const std::string& requester,
                                      int32_t roomId, const RelayPeer& connection) {
  if (roomId < 0) return false;
  const auto record = movieRecord(TcpType::MovieWatch, roomId, requester);
  sys::MutexLock lock(m_lock);
  bool found = false;
  for (const auto& [id, c] : m_clients)
    if (c->m_loggedIn && c->m_roomId == roomId && c->m_userName == tcpUser) {
      c->PushSend(record);
      found = true;
    }
  if (found) addOnce(m_tcpMovieWatchers[tcpUser], connection);
  return found;
}

// Record 65 from a media-port movie control record R: the room at 0, R's
// bytes 1-7, R's second name at 8, R's byte 38, then R from 76 and four
// zero bytes.
bool CTcpChannelServer::RelayMovieRecordToTcp(const std::string& tcpUser, int32_t roomId,
                                              const uint8_t* record, size_t length) {
  if (roomId < 0) return false;
  sys::ReaderLock lock(m_lock);
  ClientPtr c = firstNamed(tcpUser, roomId);
  if (!c) return false;
  if (length < kMinMovieRecordToTcp) return true;
  std::vector<uint8_t> body(kMediaHead + (length - 76) + 4, 0);
  if (body.size() + kHeadSize >= kMaxRecord) return true;
  body[0] = static_cast<uint8_t>(roomId);
  std::memcpy(body.data() + 1, record + 1, 7);
  std::memcpy(body.data() + 8, record + 44, kNameSize);
  body[37] = 0;
  body[38] = record[38];
  std::memcpy(body.data() + kMediaHead, record + 76, length - 76);
  c->PushSend(MakeRecord(TcpType::MovieControl, body));
  return true;
}

bool CTcpChannelServer::AnnounceMovieToTcp(const std::string& announcer, const std::string& tcpUser,
                                           int32_t roomId) {
  if (roomId < 0) return false;
  return sendToClients(
             movieRecord(TcpType::MovieAnnounce, roomId, announcer),
             [&](const CTcpChannelClient& c) { return c.m_roomId == roomId && c.m_userName == tcpUser; }) > 0;
}

void CTcpChannelServer::ForgetUdpMovie(const std::string& name) {
  sys::MutexLock lock(m_lock);
  m_udpMovieWatchers.erase(name);
  m_udpMoviePublishers.erase(name);
}

// The media dispatcher: every whole message of a media connection (audio,
// video, screen and file ports) on the receive thread of its player.
// Publishers register under the name their connection is bound to;
// viewers subscribe to publishers of their own room; data records go to the
// subscribers byte for byte, each subscriber skipped for a record while its
// connection has had data waiting too long. Fan-out collects the
// subscribers under the subscriber lock and sends after releasing it.
#include <chrono>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "diz/conference/CMainFrame.h"
#include "diz/relay/CServer_Player.h"
#include "diz/relay/CTcpChannelServer.h"
#include "diz/relay/MediaRelay.h"
#include "kernel/CZqKernel_String.h"
#include "sys/Tick.h"
#include "transport/CZqNetwork_U_Burst.h"

namespace {

using K = MediaKind;

std::string nameAt(const uint8_t* message, size_t length, size_t offset) {
  if (length < offset + 30) return {};
  const char* p = reinterpret_cast<const char*>(message + offset);
  return std::string(p, ::strnlen(p, 30));
}

const char* mediumWord(MediaKind kind) {
  switch (kind) {
    case K::Video:
      return "视频";
    case K::Audio:
      return "音频";
    case K::Screen:
      return "屏幕";
    case K::Share:
      return "共享";
    default:
      return "电影";
  }
}

std::map<std::string, CServer_Player*>* publishers(MediaRelay& relay, MediaKind kind) {
  switch (kind) {
    case K::Video:
      return &relay.m_videoPublishers;
    case K::Audio:
      return &relay.m_audioPublishers;
    case K::Screen:
      return &relay.m_screenPublishers;
    case K::Share:
      return &relay.m_sharePublishers;
    default:
      return nullptr;
  }
}

// The channel's medium of a media kind; kShare for the others.
tcpchannel::TcpMedium channelMedium(MediaKind kind) {
  switch (kind) {
    case K::Video:
      return tcpchannel::kVideo;
    case K::Audio:
      return tcpchannel::kAudio;
    case K::Screen:
      return tcpchannel::kScreen;
    default:
      return tcpchannel::kShare;
  }
}

CServer_Player* find(std::map<std::string, CServer_Player*>& map, const std::string& name) {
  auto it = map.find(name);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

bool CServer_Player::SendBounded(const RelayPeer& c, const uint8_t* message, size_t length, uint32_t staleMs,
                                 uint32_t deadline) {
  if (c->QueueAge() > staleMs + CServer_Player::kShareWaitMs) return false;
  while (c->QueueAge() > staleMs && c->IsOpen() && static_cast<int32_t>(deadline - sys::TickCount32()) > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (c->QueueAge() > staleMs) return false;
  c->SendNoWait(message, length);
  return true;
}

bool CServer_Player::bind(const std::string& name, const std::string& token, MediaKind kind) {
  {
    sys::MutexLock lock(m_nameLock);
    if (!m_boundName.empty()) return m_boundName == name;
  }
  if (name.empty() || !m_frame->AcceptMediaHello(name, token, *m_peer, static_cast<uint8_t>(kind)))
    return false;
  sys::MutexLock lock(m_nameLock);
  if (m_boundName.empty()) m_boundName = name;
  return m_boundName == name;
}

bool CServer_Player::sameRoom(const std::string& other) const {
  const std::string own = BoundName();
  if (own.empty() || other.empty()) return false;
  // A slave knows no rooms: its master decided who meets whom.
  if (m_frame->IsSlave()) return true;
  const std::string room = m_frame->GetUserRoomID(own);
  return !room.empty() && room == m_frame->GetUserRoomID(other);
}

CTcpChannelServer* CServer_Player::channel() const {
  CTcpChannelServer* c = m_relay->m_channel.load();
  return c && m_frame->CopiesToChannel() ? c : nullptr;
}

int32_t CServer_Player::ownRoom() const {
  const std::string room = m_frame->GetUserRoomID(BoundName());
  return room.empty() ? -1 : ServerSettings::TextToInt(room);
}

bool CServer_Player::channelWatches(List list) const {
  if (list != List::Video && list != List::Audio && list != List::Screen) return false;
  CTcpChannelServer* c = channel();
  const auto medium = list == List::Video   ? tcpchannel::kVideo
                      : list == List::Audio ? tcpchannel::kAudio
                                            : tcpchannel::kScreen;
  return c && !c->IsSourceFree(medium, m_peer.get());
}

void CServer_Player::dispatchMedia(const uint8_t* message, size_t length) {
  const uint8_t op = message[0];
  const auto kind = static_cast<MediaKind>(message[1]);
  const std::string name = length >= 40 ? nameAt(message, length, 8) : std::string();
  const bool bound = !BoundName().empty();
  // File records carry the operation in byte 0 and the file name from byte
  // 1, which may read as a media kind ("E..." would be 69): byte 0 tells
  // them apart, since no media record uses a file operation's value.
  if (IsFileRecord(message, length)) {
    if (bound) fileOperation(message, length);
    return;
  }

  switch (kind) {
    case K::Video:
    case K::Audio:
    case K::Screen:
    case K::Share:
      if (op == MediaOp::Hello) {
        // The session token follows the 40-byte head.
        const std::string token =
            length >= 40 + kSessionTokenLength
                ? std::string(reinterpret_cast<const char*>(message + 40), kSessionTokenLength)
                : std::string();
        if (bind(name, token, kind)) registerPublisher(kind, name);
        return;
      }
      if (kind == K::Video && op == MediaOp::SlaveRegister) {
        registerSlave(message, length);
        return;
      }
      if (!bound) return;
      if (op == MediaOp::Subscribe) return subscribe(kind, name);
      if (op == MediaOp::Unsubscribe) return unsubscribe(kind, name);
      if (op == MediaOp::Data && kind == K::Audio) return relayAudio(message, length);
      if (op == MediaOp::Data && kind != K::Share) {
        relay(kind == K::Video ? List::Video : List::Screen, message, length, kVideoStaleMs);
        if (CTcpChannelServer* c = channel())
          c->MirrorUdpMedia(channelMedium(kind), m_peer.get(), message, length);
        return;
      }
      if (IsSlaveNotice(kind, op)) return sendSlaveNotice(message, length);
      if ((kind == K::Video && op == MediaOp::VideoIgnored) ||
          (kind == K::Audio && op == MediaOp::AudioAfterUserId))
        return;
      // The reverse subscription: the named user's audio connection hears this one.
      if (kind == K::Audio && (op == MediaOp::AudioStart || op == MediaOp::AudioStop)) {
        if (op == MediaOp::AudioStart && !sameRoom(name)) return;
        sys::ReaderLock media(m_relay->m_mediaLock);
        CServer_Player* other = find(m_relay->m_audioPublishers, name);
        if (!other) return;
        if (op == MediaOp::AudioStart)
          AddSubscriber(List::Audio, other->m_peer);
        else
          RemoveSubscriber(List::Audio, other->m_peer.get(), K::MicrophoneOffNamed, BoundName());
        m_frame->Log().Write(std::string(op == MediaOp::AudioStart ? "切换" : "删除") + "%s音频",
                             CZqKernel_String::Ansi2UTF8(name));
        return;
      }
      break;
    case K::Movie:
      if (op >= MediaOp::MovieWatch && op <= MediaOp::MovieAnnounce) {
        if (bound) movie(op, message, length);
        return;
      }
      break;
    default:
      if (IsSharedDataKind(kind)) {
        if (bound) relayShared(message, length);
        return;
      }
      break;
  }
  if (bound) fileOperation(message, length);
}

void CServer_Player::registerPublisher(MediaKind kind, const std::string& name) {
  std::vector<uint8_t> pending;
  {
    sys::MutexLock media(m_relay->m_mediaLock);
    (*publishers(*m_relay, kind))[name] = this;
    if (kind == K::Screen) {
      m_relay->m_screenConnections[name] = this;
      auto it = m_relay->m_pendingPackets.find(name);
      if (it != m_relay->m_pendingPackets.end()) {
        if (sys::TickCount32() - it->second.tick < MediaRelay::kPendingLifeMs) pending.swap(it->second.bytes);
        m_relay->m_pendingPackets.erase(it);
      }
    }
  }
  if (!pending.empty()) m_peer->Send(pending.data(), pending.size());
  if (kind != K::Audio)
    m_frame->Log().Write(std::string("注册%s") + mediumWord(kind), CZqKernel_String::Ansi2UTF8(name));
  if (kind == K::Share) m_frame->ResendPendingFileNotices(name);
}

void CServer_Player::subscribe(MediaKind kind, const std::string& name) {
  // A user of the second channel: it is asked to send.
  if (kind != K::Share)
    if (CTcpChannelServer* c = channel();
        c && c->AddUdpSubscriber(channelMedium(kind), name, ownRoom(), m_peer))
      return;
  if (!sameRoom(name)) {
    m_frame->Log().Write("拒绝订阅: 用户%s 订阅%s的%s 不在同一房间", CZqKernel_String::Ansi2UTF8(BoundName()),
                         CZqKernel_String::Ansi2UTF8(name), mediumWord(kind));
    return;
  }
  sys::ReaderLock media(m_relay->m_mediaLock);
  CServer_Player* pub = find(*publishers(*m_relay, kind), name);
  if (!pub) return;
  if (kind == K::Video)
    pub->AddSubscriber(List::Video, m_peer);
  else if (kind == K::Audio)
    pub->AddSubscriber(List::Audio, m_peer);
  else if (kind == K::Screen) {
    if (pub != this) pub->AddSubscriber(List::Screen, m_peer);
  } else {
    pub->AddShareSubscriber(name, m_peer);
  }
  m_frame->Log().Write(std::string("切换%s") + mediumWord(kind), CZqKernel_String::Ansi2UTF8(name));
}

void CServer_Player::unsubscribe(MediaKind kind, const std::string& name) {
  sys::ReaderLock media(m_relay->m_mediaLock);
  CServer_Player* pub = find(*publishers(*m_relay, kind), name);
  if (!pub) {
    if (kind != K::Share)
      if (CTcpChannelServer* c = channel()) c->RemoveUdpSubscriber(channelMedium(kind), name, m_peer.get());
    return;
  }
  switch (kind) {
    case K::Video:
      pub->RemoveSubscriber(List::Video, m_peer.get(), K::CameraOffNamed, name);
      break;
    case K::Audio:
      pub->RemoveSubscriber(List::Audio, m_peer.get(), K::MicrophoneOffNamed, name);
      break;
    case K::Screen:
      // The released-screen notice names nobody while no TCP channel runs.
      pub->RemoveSubscriber(List::Screen, m_peer.get(), K::ScreenReleased, channel() ? name : std::string());
      SendNotice(K::Screen, std::string(), MediaOp::Unsubscribe);
      break;
    default:
      pub->RemoveSubscriber(List::Share, m_peer.get(), K::DocumentsNotAllowedNamed, name);
      break;
  }
  m_frame->Log().Write(std::string("删除%s") + mediumWord(kind), CZqKernel_String::Ansi2UTF8(name));
}

void CServer_Player::movie(uint8_t op, const uint8_t* message, size_t length) {
  const std::string sender = nameAt(message, length, 8);
  const std::string other = length >= 76 ? nameAt(message, length, 44) : std::string();
  const uint32_t deadline = sys::TickCount32() + kShareWaitMs;
  if (op == MediaOp::MovieAudioData || op == MediaOp::MovieVideoData) {
    if (CTcpChannelServer* c = channel(); c && length > 40) {
      const std::string own = BoundName();
      bool screen;
      {
        sys::ReaderLock media(m_relay->m_mediaLock);
        screen = find(m_relay->m_screenConnections, own) == this;
      }
      if (screen) {
        c->RelayMovieDataToTcp(own, message, length);
        if (!c->UdpMovieAnnounced(own))
          if (const int32_t room = ownRoom(); room >= 0) c->AnnounceUdpMovie(own, room);
      }
    }
    relay(List::Movie, message, length, kVideoStaleMs);
    return;
  }
  if (op == MediaOp::MovieNotice) {
    for (const RelayPeer& c : roomMembersOf(&MediaRelay::m_screenConnections))
      SendBounded(c, message, length, kShareStaleMs, deadline);
    return;
  }
  if (op == MediaOp::MovieEnded) {
    if (sender != BoundName()) return;
    if (CTcpChannelServer* c = m_relay->m_channel.load()) c->ForgetUdpMovie(sender);
    sys::ReaderLock media(m_relay->m_mediaLock);
    if (CServer_Player* pub = find(m_relay->m_screenConnections, sender)) {
      sys::MutexLock lock(pub->m_subscriberLock);
      pub->m_movieSubscribers.clear();
    }
    return;
  }
  // A movie of a user of the second channel.
  if (op == MediaOp::MovieInfoRequest || op == MediaOp::MovieInfo || op == MediaOp::MovieAnnounce) {
    bool registered;
    {
      sys::ReaderLock media(m_relay->m_mediaLock);
      registered = find(m_relay->m_screenConnections, other) != nullptr;
    }
    CTcpChannelServer* c = registered ? nullptr : channel();
    if (c && op == MediaOp::MovieInfoRequest && c->WatchTcpMovie(other, BoundName(), ownRoom(), m_peer))
      return;
    if (c && op == MediaOp::MovieInfo && c->RelayMovieRecordToTcp(other, ownRoom(), message, length)) return;
    if (c && op == MediaOp::MovieAnnounce && c->AnnounceMovieToTcp(BoundName(), other, ownRoom())) return;
  }
  // Requests, records and announcements go to a user of the sender's room;
  // an announcement is kept for a user who is in no room yet, never for one
  // who is in another.
  if (op == MediaOp::MovieAnnounce) {
    const std::string room = m_frame->GetUserRoomID(other);
    if (!room.empty() && !sameRoom(other)) return;
  } else if (op != MediaOp::MovieUnwatch && !sameRoom(other)) {
    return;
  }
  RelayPeer target;
  {
    sys::ReaderLock media(m_relay->m_mediaLock);
    CServer_Player* pub = find(m_relay->m_screenConnections, other);
    if (pub) {
      target = pub->m_peer;
      if (op == MediaOp::MovieWatch && pub != this) pub->AddSubscriber(List::Movie, m_peer);
      if (op == MediaOp::MovieUnwatch) {
        sys::MutexLock lock(pub->m_subscriberLock);
        for (auto it = pub->m_movieSubscribers.begin(); it != pub->m_movieSubscribers.end(); ++it)
          if (it->get() == m_peer.get()) {
            pub->m_movieSubscribers.erase(it);
            break;
          }
      }
    }
  }
  if (op == MediaOp::MovieWatch || op == MediaOp::MovieUnwatch) {
    if (target)
      m_frame->Log().Write(std::string(op == MediaOp::MovieWatch ? "切换" : "删除") + "%s电影",
                           CZqKernel_String::Ansi2UTF8(other));
    return;
  }
  if (target) {
    SendBounded(target, message, length, kShareStaleMs, deadline);
    if (op == MediaOp::MovieInfoRequest) {
      sys::ReaderLock media(m_relay->m_mediaLock);
      CServer_Player* pub = find(m_relay->m_screenConnections, other);
      if (pub && pub != this) pub->AddSubscriber(List::Movie, m_peer);
    }
    return;
  }
  if (op != MediaOp::MovieAnnounce || other.empty()) return;
  {
    sys::MutexLock media(m_relay->m_mediaLock);
    if (CServer_Player* pub = find(m_relay->m_screenConnections, other)) {
      target = pub->m_peer;
    } else {
      MediaRelay::PendingPacket& p = m_relay->m_pendingPackets[other];
      p.bytes.assign(message, message + length);
      p.tick = sys::TickCount32();
    }
  }
  if (target) SendBounded(target, message, length, kShareStaleMs, deadline);
}

std::vector<RelayPeer> CServer_Player::roomMembersOf(
    std::map<std::string, CServer_Player*> MediaRelay::*map) {
  std::vector<std::pair<std::string, RelayPeer>> all;
  {
    sys::ReaderLock media(m_relay->m_mediaLock);
    for (const auto& [name, p] : m_relay->*map)
      if (p != this && p->m_peer.get() != m_peer.get()) all.emplace_back(name, p->m_peer);
  }
  // The rooms are asked after the media lock is released (the session lock
  // comes first).
  std::vector<RelayPeer> out;
  for (auto& [name, peer] : all)
    if (sameRoom(name)) out.push_back(std::move(peer));
  return out;
}

std::vector<RelayPeer>& CServer_Player::listOf(List list) {
  switch (list) {
    case List::Video:
      return m_videoSubscribers;
    case List::Audio:
      return m_audioSubscribers;
    case List::Share:
      return m_shareSubscribers;
    case List::Screen:
      return m_screenSubscribers;
    case List::Movie:
      break;
  }
  return m_movieSubscribers;
}

size_t CServer_Player::relay(List which, const uint8_t* message, size_t length, uint32_t limitMs) {
  {
    sys::ReaderLock lock(m_subscriberLock);
    const std::vector<RelayPeer>& list = listOf(which);
    m_fanOut.assign(list.begin(), list.end());
  }
  const size_t listed = m_fanOut.size();
  uint64_t sent = 0, skipped = 0;
  CZqNetwork_U_Burst burst;  // the subscribers' datagrams leave in as few system calls as can be
  for (const RelayPeer& c : m_fanOut) {
    if (c->QueueAge() > limitMs) {
      ++skipped;
      continue;
    }
    c->SendNoWait(message, length);
    ++sent;
  }
  m_fanOut.clear();
  m_relayed += sent;
  m_skipped += skipped;
  return listed;
}

void CServer_Player::relayAudio(const uint8_t* message, size_t length) {
  m_stamped.assign(message, message + length);
  m_relay->StampAudioSender(BoundName(), m_stamped.data(), m_stamped.size());
  const bool listened = relay(List::Audio, m_stamped.data(), m_stamped.size(), kAudioStaleMs) > 0;
  if (CTcpChannelServer* c = channel())
    c->MirrorUdpMedia(tcpchannel::kAudio, m_peer.get(), m_stamped.data(), m_stamped.size());
  if (listened) return;
  sys::MutexLock lock(m_subscriberLock);
  if (m_toldUnheard || !m_audioSubscribers.empty() || channelWatches(List::Audio)) return;
  m_toldUnheard = true;
  SendNotice(MediaKind::MicrophoneOff, std::string());
}

bool CServer_Player::maySendShared(const uint8_t* message, size_t length) {
  // A slave knows no rights: its master checked them.
  if (m_frame->IsSlave()) return true;
  const auto kind = static_cast<MediaKind>(message[1]);
  if (kind != K::Whiteboard && kind != K::CoBrowsing && kind != K::Picture && kind != K::DocumentPage)
    return true;
  const std::string name = BoundName();
  const std::string room = m_frame->GetUserRoomID(name);
  if (m_frame->MayShareDocuments(room, name)) return true;
  // Without the right a member may only annotate the board, while the
  // room's annotation switch is on.
  int32_t value = 0;
  if (length >= 8) std::memcpy(&value, message + 4, sizeof value);
  if (kind == K::Whiteboard && value == 1 && m_frame->AnnotationOn(room)) return true;
  if (m_sharedRefusals++ % 100 == 0)
    m_frame->Log().Write("拒绝共享数据: 用户%s 在会议室%s 没有共享文档的权限 (类型%d)",
                         CZqKernel_String::Ansi2UTF8(name), room, static_cast<int>(kind));
  return false;
}

void CServer_Player::relayShared(const uint8_t* message, size_t length) {
  const auto kind = static_cast<MediaKind>(message[1]);
  if (!maySendShared(message, length)) return;
  // Whiteboard, co-browsing and page records name their sender at 8, as
  // control records do: it goes on as the connection's user, never as the
  // name the record came with (a watcher keeps a page buffer per name).
  constexpr size_t kNameEnd = offsetof(MediaHeader, nameA) + sizeof(MediaHeader::nameA);
  if (NamesSharedDataSender(kind) && length >= kNameEnd) {
    m_stamped.assign(message, message + length);
    MediaHeader head;
    SetName(head.nameA, BoundName());
    std::memcpy(m_stamped.data() + offsetof(MediaHeader, nameA), head.nameA, sizeof head.nameA);
    message = m_stamped.data();
  }
  if (kind == K::Picture || kind == K::DocumentPage)
    if (CTcpChannelServer* c = channel())
      c->MirrorUdpMedia(tcpchannel::kShare, m_peer.get(), message, length);
  const uint32_t deadline = sys::TickCount32() + kShareWaitMs;
  int32_t value = 0;
  std::memcpy(&value, message + 4, sizeof value);
  // A whiteboard record with value 1 goes to every share publisher of the room.
  if (static_cast<MediaKind>(message[1]) == K::Whiteboard && value == 1)
    for (const RelayPeer& c : roomMembersOf(&MediaRelay::m_sharePublishers))
      SendBounded(c, message, length, kShareStaleMs, deadline);
  {
    sys::ReaderLock lock(m_subscriberLock);
    for (const RelayPeer& c : m_shareSubscribers)
      if (c.get() != m_peer.get()) m_fanOut.push_back(c);
  }
  for (const RelayPeer& c : m_fanOut)
    if (!SendBounded(c, message, length, kShareStaleMs, deadline)) ++m_skipped;
  m_fanOut.clear();
}

void CServer_Player::registerSlave(const uint8_t* message, size_t length) {
  const std::string name = nameAt(message, length, 8);
  if (name.empty()) return;
  std::string text;
  if (length > 234) {
    const char* p = reinterpret_cast<const char*>(message + 234);
    text.assign(p, ::strnlen(p, std::min<size_t>(99, length - 234)));
  }
  const std::string secret = length >= 106 ? nameAt(message, length, 76) : std::string();
  if (!m_frame->AcceptSlaveRegistration(name, secret, *m_peer)) return;
  sys::MutexLock media(m_relay->m_mediaLock);
  if (m_relay->m_slaveMcus.size() >= MediaRelay::kMaxSlaves && !m_relay->m_slaveMcus.count(name)) {
    m_frame->Log().Write("拒绝从服务器注册: %s 已有%d个从服务器", CZqKernel_String::Ansi2UTF8(name),
                         static_cast<int>(MediaRelay::kMaxSlaves));
    return;
  }
  m_relay->m_slaveMcus[name] = MediaRelay::SlaveDizRecord{this, 0, text};
  m_slave = true;
}

void CServer_Player::sendSlaveNotice(const uint8_t* message, size_t length) {
  const std::string first = nameAt(message, length, 8);
  const std::string second = length >= 76 ? nameAt(message, length, 44) : std::string();
  uint8_t notice[sizeof(ControlPacketEx)] = {};
  static_assert(sizeof(ControlPacketEx) == 356);
  RelayPeer target;
  {
    sys::ReaderLock media(m_relay->m_mediaLock);
    auto s1 = m_relay->m_chosenSlave.find(first);
    if (s1 == m_relay->m_chosenSlave.end()) return;
    auto s2 = m_relay->m_chosenSlave.find(second);
    if (s2 == m_relay->m_chosenSlave.end()) return;
    auto slave = m_relay->m_slaveMcus.find(s1->second);
    if (slave == m_relay->m_slaveMcus.end() || !slave->second.player) return;
    notice[0] = message[0];
    notice[1] = message[1];
    if (static_cast<MediaKind>(message[1]) == K::Audio && message[0] == 4) {  // the second user's number
      auto number = m_relay->m_numberByName.find(second);
      const int32_t n = number == m_relay->m_numberByName.end() ? 0 : number->second;
      std::memcpy(notice + 4, &n, sizeof n);
    }
    auto put = [&](size_t offset, const std::string& text) {
      std::memcpy(notice + offset, text.data(), std::min<size_t>(29, text.size()));
    };
    put(8, first);
    put(44, second);
    put(112, s2->second);
    put(172, s2->second);
    target = slave->second.player->m_peer;
  }
  SendBounded(target, notice, sizeof notice, kShareStaleMs, sys::TickCount32() + kShareWaitMs);
}

void CServer_Player::AddSubscriber(List which, const RelayPeer& connection) {
  sys::MutexLock lock(m_subscriberLock);
  std::vector<RelayPeer>& list = listOf(which);
  for (const RelayPeer& c : list)
    if (c.get() == connection.get()) return;
  list.push_back(connection);
  if (which == List::Audio && m_toldUnheard) {
    m_toldUnheard = false;
    SendNotice(MediaKind::MicrophoneOff, std::string(), MediaOp::Subscribe);
  }
}

void CServer_Player::AddShareSubscriber(const std::string& name, const RelayPeer& connection) {
  {
    sys::MutexLock lock(m_subscriberLock);
    for (const RelayPeer& c : m_shareSubscribers)
      if (c.get() == connection.get()) return;
    m_shareSubscribers.push_back(connection);
  }
  // The caller holds the media lock and found this player as the share
  // publisher of `name`.
  SendNotice(K::WholeWhiteboardRequest, name);
}

void CServer_Player::RemoveSubscriber(List which, const PeerConnection* connection, MediaKind notice,
                                      const std::string& name) {
  sys::MutexLock lock(m_subscriberLock);
  std::vector<RelayPeer>& list = listOf(which);
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == connection) {
      list.erase(it);
      break;
    }
  // Told on every unsubscription that leaves the list empty, even a repeated
  // one, unless a client of the second channel still watches.
  if (list.empty() && !channelWatches(which)) {
    if (which == List::Audio) m_toldUnheard = true;
    SendNotice(notice, name);
  }
}

void CServer_Player::RemoveConnectionEverywhere(const PeerConnection* connection) {
  sys::MutexLock lock(m_subscriberLock);
  struct Entry {
    List which;
    MediaKind notice;
  };
  const Entry lists[] = {{List::Video, MediaKind::CameraOff},
                         {List::Share, MediaKind::DocumentsNotAllowed},
                         {List::Audio, MediaKind::MicrophoneOff},
                         {List::Screen, MediaKind::ScreenReleased},
                         {List::Movie, MediaKind::Movie}};
  for (const Entry& e : lists) {
    std::vector<RelayPeer>& list = listOf(e.which);
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->get() != connection) continue;
      list.erase(it);
      if (list.empty() && e.notice != MediaKind::Movie && m_peer && m_peer.get() != connection &&
          !channelWatches(e.which)) {
        if (e.which == List::Audio) m_toldUnheard = true;
        SendNotice(e.notice, std::string());
      }
      break;
    }
  }
}

void CServer_Player::SendNotice(MediaKind kind, const std::string& name, uint8_t op) {
  if (!m_peer) return;
  // The released screen's remote control ends with it.
  if (kind == MediaKind::ScreenReleased && m_frame) m_frame->OnScreenReleased(BoundName());
  MediaHeader h;
  h.operation = op;
  h.kind = static_cast<uint8_t>(kind);
  SetName(h.nameA, name);
  m_peer->SendNoWait(&h, sizeof h);
}

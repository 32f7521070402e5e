#include "diz/relay/CServer.h"

#include <arpa/inet.h>

#include <vector>

#include "diz/conference/CMainFrame.h"
#include "diz/relay/MediaRelay.h"
#include "sys/Tick.h"

CServer::CServer(CMainFrame* frame, MediaRelay* relay, bool isControl)
    : m_frame(frame), m_relay(relay), m_isControl(isControl) {}

CServer::~CServer() { Stop(); }

bool CServer::Start(const sockaddr_in* local) {
  if (!Init(local)) return false;
  Listen(1);
  m_started = true;
  return true;
}

void CServer::Accept() {
  const uint32_t now = sys::TickCount32();
  // Connections whose peers proved their addresses since the last pass
  // count from now on; those that never do go. The first, so that no new
  // connection below takes the place of one that has proven itself.
  std::vector<CServer_Player*> proven, expired;
  for (const auto& p : m_players) {
    if (p->m_counted) continue;
    CZqNetwork_U_Socket* socket = p->Connection();
    if (socket && socket->PeerProven())
      proven.push_back(p.get());
    else if (now - p->m_acceptedAt >= kProofWaitMs)
      expired.push_back(p.get());
  }
  auto find = [&](const CServer_Player* player) {
    auto it = m_players.begin();
    while (it != m_players.end() && it->get() != player) ++it;
    return it;
  };
  for (CServer_Player* player : proven) {
    auto it = find(player);
    if (it != m_players.end() && !count(it)) ++m_refused;
  }
  for (CServer_Player* player : expired) {
    auto it = find(player);
    if (it != m_players.end()) reap(it);
  }
  uint32_t accepted = 0;
  CZqNetwork_U_Socket** sockets = Accepts(accepted);
  for (uint32_t i = 0; i < accepted; ++i)
    if (!admit(sockets[i])) ++m_refused;
  if (m_refused != 0 && accepted == 0 && proven.empty()) {
    m_frame->Log().Write("连接过多，已拒绝%d个连接", static_cast<int>(m_refused));
    m_refused = 0;
  }
  // A connection earns its receive thread with its first data, once its
  // peer has proven its address.
  for (auto it = m_players.begin(); it != m_players.end(); ++it) {
    if ((*it)->HasThread() || !(*it)->m_counted) continue;
    try {
      if ((*it)->StartWhenData()) (*it)->m_dataAt = now;
    } catch (const std::exception& e) {
      // Out of threads or memory: this connection is refused, the server goes on.
      m_frame->Log().Write("资源不足，拒绝连接%s (%s)", (*it)->Peer()->Describe(), e.what());
      reap(it);
      break;
    }
  }
  for (auto it = m_players.begin(); it != m_players.end(); ++it) {
    CServer_Player& p = **it;
    const auto& peer = p.Peer();
    bool ended = peer->Socket()->State() == CZqNetwork_U_Socket::STATE_CLOSED;
    // A peer that proved its address, sent its records and closed, all
    // between two passes, is counted and read first (the next pass) like
    // any other: its records still count. The close is looked at before
    // the proof, which the transport settles before it takes a close.
    if (ended && !p.m_counted && peer->Socket()->PeerProven()) continue;
    if (!ended && peer->CloseRequested())
      ended = peer->Drained() || now - peer->CloseRequestedAt() >= kCloseDrainMs;
    if (!ended && (peer->Stalled() || (m_isControl && peer->QueueAge() > kStalledMs))) {
      peer->MarkStalled();
      m_frame->Log().Write("连接%s不再接收记录，已关闭", peer->Describe());
      ended = true;
    }
    if (ended) {
      reap(it);
      break;
    }
  }
  // A reaped connection's session ends once its receive thread has ended,
  // so no record of it is still being handled when its session goes.
  for (auto it = m_reaped.begin(); it != m_reaped.end();) {
    if ((*it)->Finished()) {
      RemovePlayer(**it);
      it = m_reaped.erase(it);
    } else {
      ++it;
    }
  }
}

bool CServer::admit(CZqNetwork_U_Socket* socket) {
  if (m_players.size() >= kMaxConnections) {
    Close(socket);
    return false;
  }
  // The oldest connection still to prove its address makes room.
  if (m_unproven >= kMaxUnproven) {
    for (auto it = m_players.begin(); it != m_players.end(); ++it) {
      CZqNetwork_U_Socket* s = (*it)->Connection();
      if (!(*it)->m_counted && !(s && s->PeerProven())) {
        reap(it);
        break;
      }
    }
  }
  auto player = std::make_unique<CServer_Player>(m_frame, m_relay, m_isControl);
  player->Start(socket);
  player->m_acceptedAt = sys::TickCount32();
  m_players.push_back(std::move(player));
  ++m_unproven;
  return true;
}

bool CServer::count(std::list<std::unique_ptr<CServer_Player>>::iterator it) {
  using Iterator = std::list<std::unique_ptr<CServer_Player>>::iterator;
  CServer_Player& newcomer = **it;
  newcomer.m_counted = true;
  --m_unproven;
  const uint32_t address = newcomer.Peer()->RemoteIPv4();
  const uint32_t now = sys::TickCount32();
  size_t fromAddress = 0, unauthenticated = 0, unauthenticatedHere = 0;
  // The oldest unauthenticated connection that may make room, of the
  // address and of all: one that has sent nothing before one whose first
  // data is kVerdictWaitMs old. One that is still to have its verdict is
  // never among them.
  Iterator here[2] = {m_players.end(), m_players.end()}, all[2] = {m_players.end(), m_players.end()};
  for (auto q = m_players.begin(); q != m_players.end(); ++q) {
    CServer_Player& p = **q;
    if (q == it || !p.m_counted) continue;
    const bool same = p.Peer()->RemoteIPv4() == address;
    fromAddress += same ? 1 : 0;
    if (p.Authenticated()) continue;
    ++unauthenticated;
    unauthenticatedHere += same ? 1 : 0;
    int rank = 0;
    if (!p.HasThread()) {
      // Its login may have come since the thread pass: it is then busy.
      try {
        if (p.StartWhenData()) {
          p.m_dataAt = now;
          continue;
        }
      } catch (const std::exception&) {
        // No thread for it now: it may make room.
      }
      // A client on a busy computer may take a moment from its connection
      // to its login.
      if (now - p.m_acceptedAt < kIdleGraceMs) continue;
    } else {
      if (now - p.m_dataAt < kVerdictWaitMs) continue;
      rank = 1;
    }
    if (all[rank] == m_players.end()) all[rank] = q;
    if (same && here[rank] == m_players.end()) here[rank] = q;
  }
  if (fromAddress >= kMaxPerAddress) {
    reap(it);
    return false;
  }
  Iterator room = m_players.end();
  if (unauthenticatedHere >= kMaxUnauthenticatedPerAddress)
    room = here[0] != m_players.end() ? here[0] : here[1];
  else if (unauthenticated >= kMaxUnauthenticated)
    room = all[0] != m_players.end() ? all[0] : all[1];
  if (room != m_players.end()) reap(room);
  return true;
}

void CServer::RemovePlayer(CServer_Player& player) {
  if (m_isControl) {
    m_frame->OnControlConnectionEnded(player.Peer());
    return;
  }
  // Out of the publisher maps first, so no other thread finds the player;
  // then out of the subscriber lists of the publishers.
  m_relay->ForgetPlayer(&player);
  if (m_mediaConnectionEnded)
    m_mediaConnectionEnded(player.Peer().get());
  else
    RemoveFromLists(player.Peer().get());
}

void CServer::RemoveFromLists(const PeerConnection* connection) {
  for (auto& p : m_players)
    if (p->Peer().get() != connection) p->RemoveConnectionEverywhere(connection);
  for (auto& p : m_reaped)
    if (p->Peer().get() != connection) p->RemoveConnectionEverywhere(connection);
}

void CServer::RelayCounts(uint64_t& relayed, uint64_t& skipped) const {
  for (const auto& p : m_players) {
    relayed += p->m_relayed.load();
    skipped += p->m_skipped.load();
  }
}

void CServer::reap(std::list<std::unique_ptr<CServer_Player>>::iterator it) {
  CServer_Player& p = **it;
  if (!p.m_counted) --m_unproven;
  p.m_stop = true;
  CZqNetwork_U_Socket* socket = p.Connection();
  p.Detach();
  if (socket) Close(socket);
  m_reaped.push_back(std::move(*it));
  m_players.erase(it);
}

void CServer::Stop() {
  if (!m_started) return;
  m_started = false;
  Listen(0);
  // Closing every connection ends every receive thread.
  Quit();
  for (auto& p : m_players) {
    // A connection its peer closed has already left the endpoint's table,
    // so Quit did not give back the reference Accepts handed over; the
    // player's own reference keeps the socket alive until then.
    if (CZqNetwork_U_Socket* socket = p->Connection()) Close(socket);
    p->Detach();
    p->Join();
  }
  for (auto& p : m_reaped) p->Join();
  // The sessions end while the endpoint still exists.
  for (auto& p : m_players) RemovePlayer(*p);
  for (auto& p : m_reaped) RemovePlayer(*p);
  m_players.clear();
  m_reaped.clear();
  m_unproven = 0;
}

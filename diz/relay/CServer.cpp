#include "diz/relay/CServer.h"

#include <arpa/inet.h>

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
  uint32_t count = 0;
  CZqNetwork_U_Socket** accepted = Accepts(count);
  for (uint32_t i = 0; i < count; ++i)
    if (!admit(accepted[i])) ++m_refused;
  if (m_refused != 0 && count == 0) {
    m_frame->Log().Write("连接过多，已拒绝%d个连接", static_cast<int>(m_refused));
    m_refused = 0;
  }
  // A connection earns its receive thread with its first data.
  for (auto it = m_players.begin(); it != m_players.end(); ++it) {
    if ((*it)->HasThread()) continue;
    try {
      (*it)->StartWhenData();
    } catch (const std::exception& e) {
      // Out of threads or memory: this connection is refused, the server goes on.
      m_frame->Log().Write("资源不足，拒绝连接%s (%s)", (*it)->Peer()->Describe(), e.what());
      reap(it);
      break;
    }
  }
  const uint32_t now = sys::TickCount32();
  for (auto it = m_players.begin(); it != m_players.end(); ++it) {
    CServer_Player& p = **it;
    const auto& peer = p.Peer();
    bool ended = peer->Socket()->State() == CZqNetwork_U_Socket::STATE_CLOSED;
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
  using Iterator = std::list<std::unique_ptr<CServer_Player>>::iterator;
  const uint32_t address = ntohl(socket->RemoteAddr().sin_addr.s_addr);
  size_t fromAddress = 0, unauthenticated = 0, unauthenticatedHere = 0;
  // The oldest unauthenticated connection, of the address and of all; one
  // that has sent nothing yet before one that has.
  Iterator here[2] = {m_players.end(), m_players.end()}, all[2] = {m_players.end(), m_players.end()};
  for (auto it = m_players.begin(); it != m_players.end(); ++it) {
    CServer_Player& p = **it;
    const bool same = p.Peer()->RemoteIPv4() == address;
    fromAddress += same ? 1 : 0;
    if (p.Authenticated()) continue;
    const int busy = p.HasThread() ? 1 : 0;
    ++unauthenticated;
    if (all[busy] == m_players.end()) all[busy] = it;
    if (same) {
      ++unauthenticatedHere;
      if (here[busy] == m_players.end()) here[busy] = it;
    }
  }
  if (m_players.size() >= kMaxConnections || fromAddress >= kMaxPerAddress) {
    Close(socket);
    return false;
  }
  // The oldest waiting connection makes room: a flood cannot keep a login out.
  if (unauthenticatedHere >= kMaxUnauthenticatedPerAddress)
    reap(here[0] != m_players.end() ? here[0] : here[1]);
  else if (unauthenticated >= kMaxUnauthenticated)
    reap(all[0] != m_players.end() ? all[0] : all[1]);
  auto player = std::make_unique<CServer_Player>(m_frame, m_relay, m_isControl);
  player->Start(socket);
  m_players.push_back(std::move(player));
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
}

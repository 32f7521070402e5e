#include "diz/relay/CServerSet.h"

#include <cstring>
#include <shared_mutex>

#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "diz/conference/CMainFrame.h"
#include "transport/CZqNetwork.h"

CServerSet::CServerSet(CMainFrame* frame)
    : m_videoServer(frame, &m_relay, false),
      m_fileServer(frame, &m_relay, false),
      m_audioServer(frame, &m_relay, false),
      m_controlServer(frame, &m_relay, true),
      m_frame(frame) {
  CZqNetwork::Init();
  // A media connection may have subscribed on any media listener.
  auto ended = [this](const PeerConnection* connection) {
    m_videoServer.RemoveFromLists(connection);
    m_fileServer.RemoveFromLists(connection);
    m_audioServer.RemoveFromLists(connection);
  };
  m_videoServer.m_mediaConnectionEnded = ended;
  m_fileServer.m_mediaConnectionEnded = ended;
  m_audioServer.m_mediaConnectionEnded = ended;
  if (!m_frame) return;
  // Offers reach a user on his registered share connection.
  m_frame->SetShareSender([this](const std::string& user, const void* record, size_t length) {
    RelayPeer target;
    {
      std::shared_lock media(m_relay.m_mediaLock);
      auto it = m_relay.m_sharePublishers.find(user);
      if (it != m_relay.m_sharePublishers.end()) target = it->second->Peer();
    }
    return target && target->SendNoWait(record, length);
  });
  CMainFrame::MediaHooks& hooks = m_frame->m_mediaHooks;
  hooks.sendSlaveOffers = [this](const PeerPtr& connection) {
    for (const ControlPacketEx& r : SlaveOfferRecords(m_relay)) connection->Send(&r, sizeof r);
  };
  hooks.chooseSlave = [this](const std::string& user, const std::string& slave) {
    m_relay.ChooseSlave(user, slave);
  };
  hooks.releaseSlaveChoice = [this](const std::string& user) { m_relay.ReleaseSlaveChoice(user); };
  hooks.userNumber = [this](const std::string& user, int32_t number) { m_relay.SetUserNumber(user, number); };
}

CServerSet::~CServerSet() {
  Stop();
  if (m_frame) {
    m_frame->m_mediaHooks = {};
    m_frame->SetShareSender({});
  }
  CZqNetwork::Quit();
}

std::vector<ControlPacketEx> CServerSet::SlaveOfferRecords(MediaRelay& relay) {
  std::vector<ControlPacketEx> out;
  for (const MediaRelay::SlaveOffer& s : relay.SlaveOffers()) {
    ControlPacketEx r(ControlType::SlaveDiz);
    r.control.value = s.userCount;
    char name[30] = {};
    std::memcpy(name, s.name.data(), std::min<size_t>(29, s.name.size()));
    std::memcpy(r.control.nameA, name, sizeof name);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&r);
    std::memset(bytes + 234, 0, 100);
    std::memcpy(bytes + 234, s.text.data(), std::min<size_t>(99, s.text.size()));
    out.push_back(r);
  }
  return out;
}

CServer& CServerSet::server(Listener which) {
  switch (which) {
    case Listener::Video:
      return m_videoServer;
    case Listener::File:
      return m_fileServer;
    case Listener::Audio:
      return m_audioServer;
    case Listener::Control:
      break;
  }
  return m_controlServer;
}

bool CServerSet::Start(Listener which, uint16_t port) {
  sockaddr_in local{};
  CZqNetwork::IPPort2Addr(nullptr, port, &local);
  return server(which).Start(&local);
}

void CServerSet::AcceptPass() {
  m_videoServer.Accept();
  m_fileServer.Accept();
  m_audioServer.Accept();
  m_controlServer.Accept();
}

void CServerSet::Stop() {
  m_videoServer.Stop();
  m_fileServer.Stop();
  m_audioServer.Stop();
  m_controlServer.Stop();
}

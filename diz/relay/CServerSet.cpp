#include "diz/relay/CServerSet.h"

#include "transport/CZqNetwork.h"

CServerSet::CServerSet(CMainFrame& frame, MediaRelay& relay, CTcpChannelServer::Options channel)
    : m_videoServer(&frame, &relay, false),
      m_fileServer(&frame, &relay, false),
      m_audioServer(&frame, &relay, false),
      m_controlServer(&frame, &relay, true),
      m_channel(frame, relay, channel),
      m_relay(relay) {
  CZqNetwork::Init();
  relay.m_channel = &m_channel;
  // A media connection may have subscribed on any media listener.
  auto ended = [this](const PeerConnection* connection) {
    m_videoServer.RemoveFromLists(connection);
    m_fileServer.RemoveFromLists(connection);
    m_audioServer.RemoveFromLists(connection);
    m_channel.RemoveUdpConnection(connection);
  };
  m_videoServer.m_mediaConnectionEnded = ended;
  m_fileServer.m_mediaConnectionEnded = ended;
  m_audioServer.m_mediaConnectionEnded = ended;
}

CServerSet::~CServerSet() {
  Stop();
  m_relay.m_channel = nullptr;
  CZqNetwork::Quit();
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
  m_channel.Stop();
  m_videoServer.Stop();
  m_fileServer.Stop();
  m_audioServer.Stop();
  m_controlServer.Stop();
}

#include "diz/relay/CServerSet.h"

#include "transport/CZqNetwork.h"

CServerSet::CServerSet(CMainFrame* frame)
    : m_videoServer(frame, &m_relay, false),
      m_fileServer(frame, &m_relay, false),
      m_audioServer(frame, &m_relay, false),
      m_controlServer(frame, &m_relay, true) {
  CZqNetwork::Init();
}

CServerSet::~CServerSet() {
  Stop();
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
  m_videoServer.Stop();
  m_fileServer.Stop();
  m_audioServer.Stop();
  m_controlServer.Stop();
}

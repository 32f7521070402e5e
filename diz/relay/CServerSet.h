// The four listeners of the server over the transport, sharing the media
// relays' state, and the second channel. The frame and the relays outlive it.
#pragma once

#include <memory>
#include <vector>

#include "diz/conference/ListenerSet.h"
#include "diz/relay/CServer.h"
#include "diz/relay/CTcpChannelServer.h"
#include "diz/relay/MediaRelay.h"

class CServerSet : public ListenerSet {
 public:
  CServerSet(CMainFrame& frame, MediaRelay& relay, CTcpChannelServer::Options channel = {});
  ~CServerSet() override;
  bool Start(Listener which, uint16_t port) override;
  void AcceptPass() override;
  void Stop() override;
  TcpChannel* Channel() override { return &m_channel; }

 private:
  CServer& server(Listener which);

  CServer m_videoServer, m_fileServer, m_audioServer, m_controlServer;
  CTcpChannelServer m_channel;
  MediaRelay& m_relay;
};

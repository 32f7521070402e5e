// The four listeners of the server over the transport.
#pragma once

#include <memory>

#include "diz/conference/ListenerSet.h"
#include "diz/relay/CServer.h"
#include "diz/relay/MediaRelay.h"

class CServerSet : public ListenerSet {
 public:
  explicit CServerSet(CMainFrame* frame);
  ~CServerSet() override;
  bool Start(Listener which, uint16_t port) override;
  void AcceptPass() override;
  void Stop() override;
  MediaRelay& Relay() { return m_relay; }

 private:
  CServer& server(Listener which);

  MediaRelay m_relay;  // before the listeners: they use it until they stop
  CServer m_videoServer, m_fileServer, m_audioServer, m_controlServer;
};

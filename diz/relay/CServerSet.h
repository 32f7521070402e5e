// The four listeners of the server over the transport.
#pragma once

#include <memory>

#include "diz/conference/ListenerSet.h"
#include "diz/relay/CServer.h"

class CServerSet : public ListenerSet {
 public:
  explicit CServerSet(CMainFrame* frame);
  ~CServerSet() override;
  bool Start(Listener which, uint16_t port) override;
  void AcceptPass() override;
  void Stop() override;

 private:
  CServer& server(Listener which);

  CServer m_videoServer, m_fileServer, m_audioServer, m_controlServer;
};

// The four listeners of the server over the transport.
#pragma once

#include <memory>
#include <vector>

#include "common/records/ProtocolRecords.h"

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
  // One type-85 record per registered slave server, in name order: its
  // user count at 4, its name at 8, its description at 234.
  static std::vector<ControlPacketEx> SlaveOfferRecords(MediaRelay& relay);

 private:
  CServer& server(Listener which);

  MediaRelay m_relay;  // before the listeners: they use it until they stop
  CServer m_videoServer, m_fileServer, m_audioServer, m_controlServer;
  CMainFrame* m_frame;
};

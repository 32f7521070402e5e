// The server's object for one accepted connection: its receive thread joins
// the datagrams into whole messages and hands each one on, records of the
// control port to the frame's control dispatcher. The subscriber lists of
// the media relays live here too; they stay empty until the media
// dispatcher fills them.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "diz/relay/WirelayConnection.h"
#include "transport/CZqNetwork_U_Stuff.h"

class CMainFrame;

class CServer_Player {
 public:
  CServer_Player(CMainFrame* frame, bool isControl);
  ~CServer_Player();  // waits for the receive thread
  CServer_Player(const CServer_Player&) = delete;
  CServer_Player& operator=(const CServer_Player&) = delete;

  // Takes the accepted connection (and the reference that came with it,
  // which the listener gives back when it reaps the player) and starts the
  // receive thread.
  void Start(CZqNetwork_U_Socket* connection);
  // One whole message of the connection.
  bool OnPacket(const uint8_t* message, size_t length);

  bool Finished() const { return m_finished.load(); }
  void Join();

  const std::shared_ptr<WirelayConnection>& Peer() const { return m_peer; }
  CZqNetwork_U_Socket* Connection() const { return m_connection.load(); }
  void Detach() { m_connection = nullptr; }
  bool IsControl() const { return m_isControl; }
  // The user a media connection's accepted hello named; empty before.
  std::string BoundName() const;

  std::atomic<bool> m_stop{false};
  std::shared_mutex m_subscriberLock;
  std::vector<PeerPtr> m_videoSubscribers, m_audioSubscribers, m_shareSubscribers, m_screenSubscribers,
      m_movieSubscribers;

 private:
  void RecvThread();

  CMainFrame* m_frame;
  const bool m_isControl;
  std::atomic<CZqNetwork_U_Socket*> m_connection{nullptr};
  std::shared_ptr<WirelayConnection> m_peer;
  CZqNetwork_U_Stuff m_batch;
  std::thread m_recvThread;
  std::atomic<bool> m_finished{false};
  mutable std::mutex m_nameLock;
  std::string m_boundName;  // guarded by m_nameLock
};

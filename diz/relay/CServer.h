// One listening endpoint of the server and the players of the connections
// it accepted. The accept thread runs Accept every 30 ms: new connections
// get a player each (read, and counted against their address, once their
// peers have proven the address), and at most one ended connection is reaped per pass
// (its connection is closed); once the reaped player's receive thread has
// ended, its session ends and the player is freed. A connection whose registration was
// refused is closed the same way once its refusal has gone out, and so is a
// connection that stalled: one whose peer no longer takes its records.
#pragma once

#include <functional>
#include <list>
#include <memory>

#include "diz/relay/CServer_Player.h"
#include "transport/CZqNetwork_U.h"

class CMainFrame;
class MediaRelay;

class CServer : public CZqNetwork_U {
 public:
  // A close asked for by the server waits at most this long for the queue
  // to drain.
  static constexpr uint32_t kCloseDrainMs = 3000;
  // A control connection whose oldest waiting datagram has waited this long
  // has stalled: its peer stopped reading (or froze), and its session ends
  // rather than records piling up for it.
  static constexpr uint32_t kStalledMs = 10'000;
  // Connections of this listener in all; a new one past it is refused.
  static constexpr size_t kMaxConnections = 4096;
  // A connection whose peer has not proven its address yet (it has not sent
  // back the transport's challenge, CZqNetwork_U_Socket::PeerProven) is
  // nobody's: its data waits unread, it counts against no address and no
  // login throttle, and it is closed after kProofWaitMs. Past kMaxUnproven
  // of them the oldest makes room. Connect datagrams need no answer, so
  // whoever forges a member's address stays here and costs the member
  // nothing.
  static constexpr size_t kMaxUnproven = 1024;
  static constexpr uint32_t kProofWaitMs = 5000;
  // Proven connections from one address, and of them (and of all) those
  // that have not authenticated (no accepted login, registration, media
  // hello or slave registration). A connection proven past
  // kMaxPerAddress is refused; past an unauthenticated bound it takes the
  // place of the oldest unauthenticated one of its address (else of all)
  // that has sent nothing for kIdleGraceMs, else of one whose first data
  // is kVerdictWaitMs old; with none such it is taken in all the same. A
  // connection that has sent its login is never put out before its
  // verdict: a school behind one address logs in a hundred at once. The
  // grace covers a login whose datagram was lost twice on its way (the
  // transport resends after 1 s, then 2 s more) or a client on a busy
  // computer; a shorter one put such members out whenever sixteen others
  // of their address came meanwhile.
  static constexpr size_t kMaxPerAddress = 256;
  static constexpr size_t kMaxUnauthenticated = 256;
  static constexpr size_t kMaxUnauthenticatedPerAddress = 16;
  static constexpr uint32_t kVerdictWaitMs = 10'000;
  static constexpr uint32_t kIdleGraceMs = 5'000;

  CServer(CMainFrame* frame, MediaRelay* relay, bool isControl);
  ~CServer() override;

  bool Start(const sockaddr_in* local);
  void Accept();
  void Stop();
  size_t PlayerCount() const { return m_players.size(); }
  // Called with a media connection that ended (set by the listener set, so
  // the connection leaves the lists of every media listener's publishers).
  std::function<void(const PeerConnection*)> m_mediaConnectionEnded;
  // Takes the connection out of the subscriber lists of this listener's
  // players. Accept thread (or after it stopped).
  void RemoveFromLists(const PeerConnection* connection);

  // Records relayed and skipped by this listener's players still connected.
  void RelayCounts(uint64_t& relayed, uint64_t& skipped) const;

 private:
  void RemovePlayer(CServer_Player& player);
  // Takes one accepted connection in, within the bounds; false when it was
  // refused (and closed).
  bool admit(CZqNetwork_U_Socket* socket);
  // The player's peer has proven its address: from now on it counts
  // against the bounds of its address; false when it was refused.
  bool count(std::list<std::unique_ptr<CServer_Player>>::iterator it);
  void reap(std::list<std::unique_ptr<CServer_Player>>::iterator it);

  CMainFrame* m_frame;
  MediaRelay* m_relay;
  const bool m_isControl;
  bool m_started = false;
  std::list<std::unique_ptr<CServer_Player>> m_players;
  std::list<std::unique_ptr<CServer_Player>> m_reaped;  // waiting for their threads
  uint64_t m_refused = 0;                               // connections refused since the last log line
  size_t m_unproven = 0;                                // players not counted yet
};

// The server's object for one accepted connection: its receive thread joins
// the datagrams into whole messages and hands each one on, records of the
// control port to the frame's control dispatcher, records of the media ports
// to the media dispatcher (CServer_Player_Media.cpp) and the file operations
// (CServer_Player_Files.cpp). A player that publishes a medium keeps the
// connections subscribed to it in its subscriber lists.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/records/ControlTypes.h"
#include "diz/relay/WirelayConnection.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"
#include "transport/CZqNetwork_U_Stuff.h"

class CMainFrame;
class MediaRelay;
class CTcpChannelServer;

using RelayPeer = std::shared_ptr<WirelayConnection>;

class CServer_Player {
 public:
  // A subscriber whose oldest waiting datagram is older than this misses the
  // record (audio; video, screen and movie data).
  static constexpr uint32_t kAudioStaleMs = 400;
  static constexpr uint32_t kVideoStaleMs = 500;
  // The shared-data relay waits at most this long per record for stale
  // subscribers; those still stale then miss the record.
  static constexpr uint32_t kShareWaitMs = 1000;
  static constexpr uint32_t kShareStaleMs = 500;
  static constexpr size_t kDownloadChunk = 20'000;

  CServer_Player(CMainFrame* frame, MediaRelay* relay, bool isControl);
  ~CServer_Player();  // waits for the receive and file-send threads
  CServer_Player(const CServer_Player&) = delete;
  CServer_Player& operator=(const CServer_Player&) = delete;

  // Takes the accepted connection (and the reference that came with it,
  // which the listener gives back when it reaps the player). No thread runs
  // for it yet: a connection earns its receive thread with its first data.
  void Start(CZqNetwork_U_Socket* connection);
  // Accept thread: starts the receive thread once data has arrived; true
  // when it runs. Throws what starting a thread throws.
  bool StartWhenData();
  bool HasThread() const { return m_threadStarted.load(); }
  // One whole message of the connection.
  bool OnPacket(const uint8_t* message, size_t length);

  bool Finished() const { return !m_threadStarted.load() || m_finished.load(); }
  void Join();

  const RelayPeer& Peer() const { return m_peer; }
  CZqNetwork_U_Socket* Connection() const { return m_connection.load(); }
  void Detach() { m_connection = nullptr; }
  bool IsControl() const { return m_isControl; }
  // The connection has shown who it is: a control connection an accepted
  // login or a registration, a media connection an accepted hello or a
  // slave registration. Before that its records are small (a login record
  // is), and the listener bounds how many such connections it keeps.
  bool Authenticated() const;
  static constexpr size_t kUnauthenticatedMaxRecord = 4096;
  // The user a media connection's accepted hello named; empty before.
  std::string BoundName() const;

  // --- Subscriber lists (each under m_subscriberLock), one per medium a
  // connection may publish.
  enum class List : uint8_t { Video, Audio, Share, Screen, Movie };
  void AddSubscriber(List list, const RelayPeer& connection);
  // Adds to the share list and tells the share publisher of `name` (37).
  void AddShareSubscriber(const std::string& name, const RelayPeer& connection);
  // Removes the first occurrence; the medium's notice goes to this player's
  // own connection when the list is then empty.
  void RemoveSubscriber(List list, const PeerConnection* connection, MediaKind notice,
                        const std::string& name);
  // A subscriber's connection ended: out of every list, with the notices.
  void RemoveConnectionEverywhere(const PeerConnection* connection);
  // Sends once the connection's oldest waiting datagram is no older than
  // `staleMs`, waiting for that until `deadline` (a tick); false when the
  // record was skipped. A connection stuck for longer than a whole wait is
  // skipped at once, so a frozen receiver costs the sender one wait, not
  // one per record.
  static bool SendBounded(const RelayPeer& c, const uint8_t* message, size_t length, uint32_t staleMs,
                          uint32_t deadline);
  // Sends the 40-byte notice of `kind` (byte 0 `op`, `name` at 8), no wait.
  void SendNotice(MediaKind kind, const std::string& name, uint8_t op = MediaOp::Control);

  // Appends an upload's piece to the file (made when missing, never cut),
  // trying three times; false when it was not written whole.
  static bool AppendToFile(const std::string& path, const uint8_t* data, size_t size);

  // The listener's accept thread only: when the connection was taken in,
  // when its first data started its receive thread, and whether it counts
  // against its address's bounds (from when its peer proved the address).
  uint32_t m_acceptedAt = 0;
  uint32_t m_dataAt = 0;
  bool m_counted = false;

  std::atomic<bool> m_stop{false};
  sys::SharedMutex m_subscriberLock;
  std::vector<RelayPeer> m_videoSubscribers GUARDED_BY(m_subscriberLock),
      m_audioSubscribers GUARDED_BY(m_subscriberLock), m_shareSubscribers GUARDED_BY(m_subscriberLock),
      m_screenSubscribers GUARDED_BY(m_subscriberLock), m_movieSubscribers GUARDED_BY(m_subscriberLock);
  // This player was told that nobody listens to its audio (68); the next
  // audio subscriber tells it that somebody does again (68, op 1).
  bool m_toldUnheard GUARDED_BY(m_subscriberLock) = false;

  // Records relayed and records skipped for stale subscribers since start.
  std::atomic<uint64_t> m_relayed{0}, m_skipped{0};
  std::atomic<uint32_t> m_sharedRefusals{0};  // shared records refused for want of the right

 private:
  void RecvThread();
  bool bind(const std::string& name, const std::string& token, MediaKind kind);
  void dispatchMedia(const uint8_t* message, size_t length);
  void registerPublisher(MediaKind kind, const std::string& name);
  void subscribe(MediaKind kind, const std::string& name);
  void unsubscribe(MediaKind kind, const std::string& name);
  void movie(uint8_t op, const uint8_t* message, size_t length);
  void registerSlave(const uint8_t* message, size_t length);
  void sendSlaveNotice(const uint8_t* message, size_t length);
  std::vector<RelayPeer>& listOf(List list) REQUIRES_SHARED(m_subscriberLock);
  // Sends to each connection of `list` whose queue is not older than `limitMs`;
  // the list's length.
  size_t relay(List list, const uint8_t* message, size_t length, uint32_t limitMs);
  void relayShared(const uint8_t* message, size_t length);
  // Kinds 9-12 only from a member who may share documents, or annotation
  // records while the room allows them; the refused are dropped and logged
  // (the first of every hundred, so a flood does not fill the log).
  bool maySendShared(const uint8_t* message, size_t length);
  // An audio record goes on, to the subscribers and to the second channel,
  // under its sender's own number (at 4), whatever number it came with.
  // Audio that nobody takes tells its sender so, once (68), as the last
  // listener's leaving does: a member nobody ever listened to stops
  // encoding and sending until the next listener comes.
  void relayAudio(const uint8_t* message, size_t length);
  bool sameRoom(const std::string& other) const;
  // The second channel while it takes the media ports' copies (isOpenTCP,
  // and it has clients), else null.
  CTcpChannelServer* channel() const;
  // The room of this connection's user; -1 when none.
  int32_t ownRoom() const;
  // A subscription list's notice that nobody watches is withheld while a
  // client of the channel still watches this publisher.
  bool channelWatches(List list) const;
  // The connections of one of the relays' maps (screen connections or share
  // publishers) of users in this user's room, this connection excepted.
  std::vector<RelayPeer> roomMembersOf(std::map<std::string, CServer_Player*> MediaRelay::*map);

  // File operations on the media ports.
  void fileOperation(const uint8_t* message, size_t length);
  void deleteFile(const uint8_t* message);
  // Tells a requester and a target of its room each other's address.
  void peerToPeer(const uint8_t* message);
  void upload(const uint8_t* message, size_t length);
  void download(const uint8_t* message, size_t length);
  void fileSendThread(const sys::WorkerThread& self);
  // The file's path under the server's folder, or "" when the folder is not
  // the sender's room folder or either text is not a plain name.
  std::string filePath(const char* folder, const char* name) const;
  std::string roomFolder() const;

  CMainFrame* m_frame;
  MediaRelay* m_relay;
  const bool m_isControl;
  std::atomic<CZqNetwork_U_Socket*> m_connection{nullptr};
  RelayPeer m_peer;
  CZqNetwork_U_Stuff m_batch;
  sys::WorkerThread m_recvThread;
  std::vector<uint8_t> m_stamped;  // the receive thread's copy of an audio or shared-data record, stamped
  std::atomic<bool> m_finished{false};
  std::atomic<bool> m_threadStarted{false};
  bool m_prefilled = false;          // m_batch holds the first data, taken by the accept thread
  std::atomic<bool> m_slave{false};  // the connection registered a slave server
  mutable std::atomic<bool> m_authenticated{false};  // once true, for good
  mutable sys::Mutex m_nameLock;
  std::string m_boundName GUARDED_BY(m_nameLock);
  std::vector<RelayPeer> m_fanOut;  // receive thread only

  // The running download: written only while no file-send thread runs.
  sys::WorkerThread m_fileSendThread;
  std::atomic<bool> m_fileSending{false};
  std::atomic<bool> m_cancelDownload{false};
  std::string m_downloadPath;
  // The file this connection started uploading last (GBK; receive thread):
  // the one shared file a member may delete, until it is offered.
  std::string m_uploadingFile;
  char m_downloadName[100] = {};
  char m_downloadTail[255] = {};
};

// The server's second channel: a transport endpoint of its own on DIZ.ini
// TCPPort whose connections carry the channel's byte stream of records
// (TcpChannelRecords.h), and a plain TCP listener on kProbePort that only
// accepts (and closes at once) what connects to it.
//
// Threads: the accept thread (accepts every 10 ms, closes a connection not
// logged in after loginDeadlineMs or one that failed its liveness check,
// and cleans up connections that ended), the probe thread, and per
// connection a receive thread (which runs the record handlers), a send
// thread and, while a download runs, a file-send thread.
//
// Rights: before a login a connection may only log in (15), say goodbye
// (48), send nothing of meaning (49) or answer a liveness check (72);
// before it entered a room only that, the room entry (18) and
// administration. The user is the name its login was accepted for; the
// room is the one it entered, never a record's field.
//
// Locks: m_lock (shared to look clients up and queue to them, exclusive to
// change them) comes after the frame's session lock and the relays' media
// lock; the channel never calls the frame, and never waits on a
// connection, while holding it. Queueing to a client never waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "diz/conference/AdminRequests.h"
#include "diz/conference/TcpChannel.h"
#include "diz/relay/CTcpChannelClient.h"
#include "sys/Event.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"
#include "transport/CZqNetwork_U.h"

class CMainFrame;
class MediaRelay;
class PeerConnection;
class WirelayConnection;

// The channel's bounds and waits. Its clients need not prove their
// addresses (programs of others speak to it), so every accepted connection
// is a client at once, held to these bounds.
struct TcpChannelOptions {
  size_t maxLoggedIn = 6;  // logged-in sessions; the seventh login is refused (33)
  // Connections held at once. A new one past it takes the place of the
  // oldest connection that has not logged in and may make room (below),
  // else it is closed.
  size_t maxConnections = 32;
  // Connections of one address not logged in; past it the same.
  size_t maxStrangersPerAddress = 8;
  // A connection not logged in is closed this long after it came or after
  // its last login's verdict (never while a login is being checked).
  uint32_t loginDeadlineMs = 5'000;
  // A connection not logged in may make room for a newcomer unless its
  // login is being checked. Those whose peers never proved their address
  // make room first (a forger who never receives holds nobody's place),
  // then those refused before, whose first refusal is younger than this
  // after the others (so the verdict reaches them if it can), and those
  // that have not sent a login yet last.
  uint32_t verdictGraceMs = 1'000;
  uint32_t aliveWaitMs = 3'000;  // a liveness check's answer is awaited this long
  uint16_t probePort = 7304;     // the probe listener's TCP port; 0: none
};

class CTcpChannelServer : public TcpChannel {
 public:
  static constexpr int32_t kFirstId = 1000;

  using Options = TcpChannelOptions;

  CTcpChannelServer(CMainFrame& frame, MediaRelay& relay, Options options = {});
  ~CTcpChannelServer() override;
  CTcpChannelServer(const CTcpChannelServer&) = delete;
  CTcpChannelServer& operator=(const CTcpChannelServer&) = delete;

  bool Start(uint16_t port) override;
  void Stop() override;
  bool HasClients() override { return m_clientCount.load() > 0; }
  int RoomUserCount(int32_t roomId) override;
  bool IsLoggedIn(const std::string& name) override;
  void UserEntered(const std::string& name, int32_t number, int32_t roomId,
                   const PeerPtr& connection) override;
  void UserLeft(const std::string& name, int32_t roomId) override;
  void AnnounceMoviesTo(const std::string& name, int32_t roomId) override;
  bool RelayText(const std::string& target, const std::string& sender, int32_t roomId,
                 const std::string& text) override;
  void RelayRaiseHand(const std::string& requester, const std::string& target, int32_t roomId) override;
  bool RelayRaiseHandReply(const std::string& target, int32_t roomId) override;
  void RelayModeControl(int32_t roomId, int32_t mode) override;
  void RelayRoomNotice(int32_t roomId) override;
  bool RelayUserNotice(const std::string& subject, const std::string& target, int32_t roomId,
                       bool open) override;
  void MirrorViewSync(int32_t roomId, bool chairmanSync, int32_t kind, const std::string& name, bool flag,
                      int32_t index) override;
  bool MirrorChairmanSyncTo(const std::string& target, int32_t roomId, int32_t kind, bool flag,
                            int32_t index) override;
  bool MirrorNewcomerState(const std::string& target, const std::string& sender, int32_t roomId, int32_t kind,
                           bool flag, bool senderSenior, int32_t index) override;
  bool SendFileOffer(const std::string& user, int32_t roomId, const std::string& fileName) override;

  // --- For the clients
  // One record of a client, on its receive thread: -1 ends the connection.
  int32_t OnMessage(CTcpChannelClient& client, uint8_t type, const uint8_t* body, size_t size);
  // A send failed: the connection ends.
  void ConnectionFailed(CTcpChannelClient& client);
  void NoteQueueFull(CTcpChannelClient& client, bool media);
  // A receive thread ended: the accept thread cleans up soon.
  void Wake() { m_wake.Set(); }

  // The liveness check: three records 72; a client that sends nothing
  // within aliveWaitMs is closed. Only for a peer that has answered one
  // before (others do not know the record).
  void StartAliveCheck(CTcpChannelClient& client);

  size_t ConnectionCount();
  uint16_t Port() const { return m_port; }

  // --- Called by the media relays while the channel takes their copies
  // (CTcpChannelServer_Media.cpp). `roomId` is the media-port user's room;
  // only channel clients of that room are reached. None of them waits.
  using RelayPeer = std::shared_ptr<WirelayConnection>;
  // A media-port publisher's data record: to the clients that watch it
  // (records 12, 13, 31 for shared data, 32), the media way.
  void MirrorUdpMedia(tcpchannel::TcpMedium medium, const PeerConnection* publisher, const uint8_t* record,
                      size_t length);
  // A media-port connection subscribes to the channel client `name`: it
  // becomes one of its subscribers and the client is asked to start
  // sending. False when `name` is no client of the room.
  bool AddUdpSubscriber(tcpchannel::TcpMedium medium, const std::string& name, int32_t roomId,
                        const RelayPeer& connection);
  // ... and unsubscribes: the client is asked to stop once nobody watches.
  void RemoveUdpSubscriber(tcpchannel::TcpMedium medium, const std::string& name,
                           const PeerConnection* connection);
  // A media-port connection ended: out of every list.
  void RemoveUdpConnection(const PeerConnection* connection);
  // No client watches the medium of the media-port publisher `publisher`.
  bool IsSourceFree(tcpchannel::TcpMedium medium, const PeerConnection* publisher);
  // Movies of the media ports: data (operation 3 or 4) to the clients
  // watching `name`'s movie; its first announcement to the room's clients.
  void RelayMovieDataToTcp(const std::string& name, const uint8_t* record, size_t length);
  bool UdpMovieAnnounced(const std::string& name);
  void AnnounceUdpMovie(const std::string& name, int32_t roomId);
  // A media-port user asks to watch the movie of the client `tcpUser`, sends
  // it a movie control record (operation 7) or announces a movie to it;
  // false when `tcpUser` is no client of the room.
  bool WatchTcpMovie(const std::string& tcpUser, const std::string& requester, int32_t roomId,
                     const RelayPeer& connection);
  bool RelayMovieRecordToTcp(const std::string& tcpUser, int32_t roomId, const uint8_t* record,
                             size_t length);
  bool AnnounceMovieToTcp(const std::string& announcer, const std::string& tcpUser, int32_t roomId);
  // The media-port user's movie ended.
  void ForgetUdpMovie(const std::string& name);

 private:
  using ClientPtr = std::shared_ptr<CTcpChannelClient>;
  enum class Need : uint8_t { Anyone, LoggedIn, InRoom };
  using Handler = void (CTcpChannelServer::*)(CTcpChannelClient& client, const uint8_t* body, size_t size);
  // One entry per record type the server takes: who may send it, the body
  // length it must have (0: any) and its handler.
  struct Entry {
    tcpchannel::TcpType type;
    Need need;
    size_t exactSize;
    Handler handler;
  };
  static const Entry kTable[];
  static const Entry* findEntry(uint8_t type);

  // A snapshot of what a client's session is, taken under the lock.
  struct Session {
    std::string name;
    int32_t roomId = -1;
    bool loggedIn = false;
    bool chairman = false;
    int64_t userId = 0;
    int32_t deptId = 0;
  };
  Session sessionOf(const CTcpChannelClient& client);

  void acceptThread(sys::WorkerThread& self);
  void probeThread(sys::WorkerThread& self);
  void acceptNew();
  // A connection whose peer proved its address becomes a client, within
  // the bounds.
  void takeIn(CZqNetwork_U_Socket* socket, uint32_t now);
  void housekeeping();
  void closeConnection(CTcpChannelClient& client);
  void removeClient(const ClientPtr& client);

  // Queues `record` to every client for which `match` holds (lock shared).
  int sendToClients(const std::vector<uint8_t>& record,
                    const std::function<bool(const CTcpChannelClient&)>& match);
  void sendTo(CTcpChannelClient& client, const std::vector<uint8_t>& record) { client.PushSend(record); }

  // --- Records (CTcpChannelServer_Messages.cpp)
  void onLogin(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onEnterRoom(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onText(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onModeChange(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onRaiseHand(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onRaiseHandReply(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onPeerRelay41(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onPeerRelay(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onRoomNotice(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onViewSyncRoom(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onVideoSync(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onViewSyncUser(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onAlive(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onIgnored(CTcpChannelClient&, const uint8_t*, size_t) {}
  // --- Media and movies (CTcpChannelServer_Media.cpp)
  void onMediaData(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onSubscribe(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onUnsubscribe(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onUnsubscribeAll(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onOwnMedia(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onMovieAnnounce(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onMovieWatch(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onMovieControl(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onMovieData(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onMovieStop(CTcpChannelClient& client, const uint8_t* body, size_t size);

  // The first logged-in client named `name` in room `roomId` (any room
  // when -1).
  ClientPtr firstNamed(const std::string& name, int32_t roomId) REQUIRES_SHARED(m_lock);
  ClientPtr findClient(int32_t id) REQUIRES_SHARED(m_lock);
  // Logged-in sessions other than `client`'s.
  size_t loggedInBesides(const CTcpChannelClient& client) REQUIRES_SHARED(m_lock);
  // The client's own subscription of `name`'s medium ends, on the media
  // ports (`udp`) and on the channel.
  void unsubscribe(CTcpChannelClient& client, tcpchannel::TcpMedium medium, const std::string& name, bool udp,
                   bool tcp);
  // The media-port publisher's stop notice, once neither a client nor a
  // media-port connection watches its medium.
  void releaseIfUnwatched(tcpchannel::TcpMedium medium, const std::string& name, const RelayPeer& peer);
  // The client `name` leaves its room: its subscriptions both ways and its
  // movie end.
  void forgetMediaOf(CTcpChannelClient& client, const std::string& name);
  void announceTcpMovie(const std::string& name, int32_t roomId);

  // --- Files (CTcpChannelServer_Files.cpp)
  void onFileList(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onUpload(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onDownload(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onDeleteFile(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onCancelDownload(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onFileOffer(CTcpChannelClient& client, const uint8_t* body, size_t size);
  // The path of the file a TcpFileHeader names (`*fileName` gets its name),
  // or "" unless its folder is the client's room's and both are plain names.
  std::string filePath(const CTcpChannelClient& client, const uint8_t* body, size_t size,
                       std::string* fileName = nullptr);
  void sendPendingFiles(CTcpChannelClient& client, const std::string& name, int32_t roomId);

  // --- Administration, room content, notes, votes (CTcpChannelServer_Admin.cpp)
  void onAdmin(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onRoomContent(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onNote(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onVote(CTcpChannelClient& client, const uint8_t* body, size_t size);
  void onMembership(CTcpChannelClient& client, const uint8_t* body, size_t size);
  AdminSession adminSession(const CTcpChannelClient& client);
  // The administration's answer (a control record) to a request of the
  // client's session; empty without one.
  std::string adminRequest(const CTcpChannelClient& client, ControlType type, uint8_t sub,
                           const std::string& name, const std::string& text);
  // After a login: the connection's rights start afresh, a department
  // manager's scope granted. When it ends they go.
  void adminLogin(CTcpChannelClient& client, const std::string& name);
  void adminEnded(const CTcpChannelClient& client);

  void sendRoomList(CTcpChannelClient& client, int32_t deptId);
  bool sendAssignedRoom(CTcpChannelClient& client, const std::string& name);
  void announceEntry(CTcpChannelClient& client, const std::string& name, int32_t roomId);
  void announceDeparture(int32_t id, const std::string& name, int32_t roomId);
  void sendMemberList(CTcpChannelClient& client, int32_t roomId);
  void sendRoomSettings(CTcpChannelClient& client, int32_t roomId);
  void relayInRoom(CTcpChannelClient& client, tcpchannel::TcpType type, const uint8_t* body, size_t size,
                   size_t nameOffset);
  void relayViewSyncToRoom(CTcpChannelClient& client, const uint8_t* body, bool chairmanSync);

  CMainFrame& m_frame;
  MediaRelay& m_relay;
  const Options m_options;

  CZqNetwork_U m_endpoint;
  bool m_started = false;  // Start and Stop only
  uint16_t m_port = 0;
  std::atomic<bool> m_stopping{false};
  int32_t m_nextId = kFirstId;  // accept thread
  sys::Event m_wake{sys::Event::Reset::Auto};
  sys::WorkerThread m_acceptThread, m_probeThread;

  sys::SharedMutex m_lock;
  std::map<int32_t, ClientPtr> m_clients GUARDED_BY(m_lock);
  // Movies: media-port users announced to the channel (name -> room), the
  // clients watching them (name -> ids); channel clients that announced
  // one (name -> room), and the media-port connections watching them.
  std::map<std::string, int32_t> m_udpMoviePublishers GUARDED_BY(m_lock);
  std::map<std::string, std::vector<int32_t>> m_udpMovieWatchers GUARDED_BY(m_lock);
  std::map<std::string, int32_t> m_tcpMoviePublishers GUARDED_BY(m_lock);
  std::map<std::string, std::vector<RelayPeer>> m_tcpMovieWatchers GUARDED_BY(m_lock);
  std::atomic<int> m_clientCount{0};
};

// One connection of the second channel. Its receive thread cuts the byte
// stream into records (TcpStreamReader) and hands each to the channel's
// dispatcher; its send thread sends what is queued for it, in order. A
// record is queued without waiting: records that must arrive wait behind at
// most kMaxQueued others, media behind at most kMaxQueuedMedia (and is
// dropped at send time when the connection has had data waiting for more
// than kStaleMs, or more than kMaxWaitingDatagrams wait); together within
// kMaxQueuedBytes. What does not fit is
// dropped. Records that must arrive are sent with wait on the send thread,
// so a peer that stops reading holds up only its own connection; a failed
// send ends the connection.
//
// The fields marked "channel lock" belong to CTcpChannelServer::m_lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "diz/relay/TcpChannelRecords.h"
#include "diz/relay/TcpStreamReader.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"
#include "transport/CZqNetwork_U_Stuff.h"

class CTcpChannelServer;
class CZqNetwork_U_Socket;
class CServer_Player;
class WirelayConnection;

class CTcpChannelClient {
 public:
  static constexpr size_t kMaxQueued = 500;
  static constexpr size_t kMaxQueuedMedia = 10;
  static constexpr size_t kMaxQueuedBytes = 16u << 20;
  static constexpr uint32_t kStaleMs = 500;
  static constexpr size_t kFileChunk = 100'000;
  // Media is skipped while this many datagrams (of at most 1 KB) wait in
  // the connection, however young: a peer that stops reading holds at most
  // this much media in the server.
  static constexpr uint32_t kMaxWaitingDatagrams = 4096;

  // Takes a reference of its own on the connection.
  CTcpChannelClient(CTcpChannelServer& server, int32_t id, CZqNetwork_U_Socket* socket, uint32_t now);
  ~CTcpChannelClient();  // joins the threads
  CTcpChannelClient(const CTcpChannelClient&) = delete;
  CTcpChannelClient& operator=(const CTcpChannelClient&) = delete;

  void Start();
  // Queues a whole record; false when it was dropped (queue full or the
  // connection ending).
  bool PushSend(std::vector<uint8_t> record);
  // Media data: the tighter bound, and skipped when stale at send time.
  bool PushMedia(std::vector<uint8_t> record);
  // Ends both threads soon (the connection is being closed).
  void Quit();
  // Waits for the receive, send and file-send threads.
  void Join();

  int32_t Id() const { return m_id; }
  uint32_t AcceptedAt() const { return m_acceptedAt; }
  // The peer's IPv4 address, host order.
  uint32_t Address() const { return m_address; }
  std::string Describe() const;
  bool Finished() const { return m_finished.load(); }
  bool Quitting() const { return m_quit.load(); }
  CZqNetwork_U_Socket* Socket() const { return m_socket; }
  // Milliseconds the connection's oldest waiting datagram has waited.
  uint32_t QueueAge() const;
  size_t QueuedRecords();

  // Set once by whoever closes the connection (it is closed once).
  std::atomic<bool> m_connectionClosed{false};

  // --- The login: whether one is being checked now, and since when (tick)
  // the connection has been without one or its last verdict: a connection
  // not logged in is closed some seconds after that.
  std::atomic<bool> m_loginPending{false};
  std::atomic<uint32_t> m_strangerSince{0};
  // Tick of the first refused login's verdict (0: none yet): the refusal
  // has that long to reach the peer before the connection may make room
  // for a newcomer; further refusals give it no longer.
  std::atomic<uint32_t> m_firstVerdictAt{0};
  // The peer has shown that it receives at its address (the transport's
  // address proof); it may come some time after the connection.
  bool PeerProven() const;

  // --- Liveness: any record counts as an answer.
  std::atomic<bool> m_aliveAnswered{false};
  std::atomic<bool> m_answersAlive{false};
  std::atomic<uint32_t> m_aliveDeadline{0};  // tick; 0 when no check runs

  // --- Session state (channel lock)
  bool m_loggedIn = false;
  std::string m_userName;  // GBK
  int32_t m_roomId = -1;
  bool m_isChairman = false;     // holds the room's chairman right
  bool m_chairmanLogin = false;  // logged in as a chairman on a chairman's account
  int64_t m_userId = 0;
  int32_t m_deptId = 0;

  // --- Media (channel lock), by medium (tcpchannel::TcpMedium).
  // The media-port publishers this client watches, its media-port
  // subscribers, and the channel clients (ids) that watch it.
  struct Source {
    std::string name;
    std::shared_ptr<WirelayConnection> peer;
  };
  std::vector<Source> m_watched[tcpchannel::kMediaCount];
  std::vector<std::shared_ptr<WirelayConnection>> m_udpSubscribers[tcpchannel::kMediaCount];
  std::vector<int32_t> m_tcpSubscribers[tcpchannel::kMediaCount];
  std::vector<int32_t> m_movieWatchers;  // channel clients watching this client's movie

  // --- Downloads (receive thread)
  bool StartFileSend(const std::string& path, const std::string& fileName);
  bool FileSending() const { return m_fileSending.load(); }
  void CancelFileSend() { m_cancelFileSend = true; }
  // The file this client started uploading last (GBK): the one shared file
  // a member may delete, until it is offered.
  std::string m_uploadingFile;

 private:
  struct Entry {
    std::vector<uint8_t> bytes;
    bool media = false;
  };
  bool push(std::vector<uint8_t> record, bool media);
  // Media now would wait behind data older than kStaleMs, or behind more
  // than kMaxWaitingDatagrams.
  bool mediaWouldWait() const;
  void recvThread();
  void sendThread();
  void fileSendThread(std::string path, std::string fileName);

  CTcpChannelServer& m_server;
  const int32_t m_id;
  CZqNetwork_U_Socket* const m_socket;
  const uint32_t m_acceptedAt;
  uint32_t m_address = 0;
  uint16_t m_port = 0;
  std::atomic<bool> m_quit{false};
  std::atomic<bool> m_finished{false};

  std::mutex m_queueLock;
  std::condition_variable m_queueCond;
  std::deque<Entry> m_queue;  // m_queueLock
  size_t m_queuedBytes = 0;   // m_queueLock
  uint64_t m_dropped = 0;     // m_queueLock

  TcpStreamReader m_reader;  // receive thread
  CZqNetwork_U_Stuff m_batch;
  sys::WorkerThread m_recvThread, m_sendThread, m_fileThread;
  std::atomic<bool> m_fileSending{false};
  std::atomic<bool> m_cancelFileSend{false};
};

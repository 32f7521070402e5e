// One reliable, ordered connection of an endpoint (CZqNetwork_U). Send cuts
// a message into datagrams of at most 1008 payload bytes and queues them;
// the endpoint's send thread numbers and transmits them as the windows
// allow (a message with nothing queued before it leaves from the caller's
// thread at once); Recv hands the datagrams received in order to the caller.
//
// Lifetime: the connection counts its references. Connect and Accepts give
// the caller one reference; CZqNetwork_U::Close (or CZqNetwork_U::Quit for a
// connection not yet closed) gives that reference back. Any other thread
// that keeps the pointer beyond that takes its own with AddRef while the
// pointer is known to be valid, and returns it with Release. Send and Recv
// hold a reference while they run, so a Close from another thread never
// frees a connection under them. The memory goes when the last reference
// does; until then every call is safe and reports state 0.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/CZqKernel_Double.h"
#include "kernel/CZqKernel_List.h"
#include "kernel/CZqKernel_Vector.h"
#include "transport/CZqNetwork_U_Dg.h"
#include "transport/CZqNetwork_U_Flux.h"
#include "transport/CZqNetwork_U_Stuff.h"
#include "transport/SpinWait.h"

class CZqNetwork_U;
class CZqNetwork_U_Socket;

// The node by which a connection waits on its endpoint's send-thread work list.
class CZqNetwork_U_OS_Notify : public CZqKernel_List_Node<CZqNetwork_U_OS_Notify> {
 public:
  explicit CZqNetwork_U_OS_Notify(CZqNetwork_U_Socket* s) : m_pSocket(s) {}
  CZqNetwork_U_Socket* m_pSocket;
};

class CZqNetwork_U_Socket : public CZqKernel_List_Node<CZqNetwork_U_Socket> {
 public:
  enum STATE : uint32_t { STATE_CLOSED = 0, STATE_CONNECTING = 1, STATE_ESTABLISHED = 2 };

  // Queues one message. With wait non-zero the caller blocks (in 1000 ms
  // waits) while more than 0xffff bytes are queued and not acknowledged.
  // 1 while the connection is not closed, else 0; length 0 sends nothing.
  int Send(const char* data, uint32_t length, int wait);
  // Frees what the batch held, then moves every datagram received in order
  // since the previous call into it. With wait non-zero first blocks until
  // data arrived or the connection closed. 1 while not closed, else 0.
  int Recv(CZqNetwork_U_Stuff* batch, int wait);
  // The same, waiting at most `timeout` for data or the close: a receive
  // thread that sleeps on its connection and still sees its stop request.
  int Recv(CZqNetwork_U_Stuff* batch, std::chrono::milliseconds timeout);
  STATE State() const { return static_cast<STATE>(m_nState.load(std::memory_order_acquire)); }
  // Nothing sent waits to be transmitted or acknowledged. A close is
  // immediate and drops what still waits: a sender whose last records
  // must arrive waits for this first.
  bool Acknowledged();
  // The remote address. A fixed-id connection follows its peer to a new
  // address, and then the receive thread rewrites it: a program that reads
  // it while datagrams arrive takes a copy with RemoteAddr.
  sockaddr_in* RAddr() { return &m_RAddr; }
  sockaddr_in RemoteAddr() {
    std::lock_guard<std::mutex> lock(m_AddrLock);
    return m_RAddr;
  }
  // The connect payload the peer sent.
  char* RData(uint32_t& length) const {
    length = m_nRDataLen;
    return m_RData.Data();
  }
  uint32_t RData(char*& data) const {
    data = m_RData.Data();
    return m_nRDataLen;
  }
  uint32_t ID() const { return m_nID; }
  // Whether the peer has shown that it receives at the address it claims.
  // A connection this side accepted sends a random challenge in word 12 of
  // its window and ack datagrams; the side that connected sends the last
  // challenge it got back in the same word of its own (at once when a new
  // one comes, and with every keep-alive). The accepted connection is
  // proven once its challenge comes back: a peer that only forges its
  // source address never sees it. A connection opened by Connect is proven
  // from the start (the question is the accepting side's).
  bool PeerProven() const { return m_bProven.load(std::memory_order_acquire); }

  // Reference counting (see the top of this file).
  void AddRef() { m_nRef.fetch_add(1, std::memory_order_relaxed); }
  void Release();

  // --- Read by the programs under m_SendLock: the datagrams queued by Send
  // and not yet transmitted, oldest first, each with its queue tick m_nTick.
  std::mutex m_SendLock;
  CZqKernel_List<CZqNetwork_U_Dg> m_SendQueue;

  // --- Internal steps of the endpoint's threads.
  CZqNetwork_U_Socket(CZqNetwork_U* net, const sockaddr_in& remote, uint32_t id, uint32_t state);
  CZqNetwork_U_Socket(const CZqNetwork_U_Socket&) = delete;
  CZqNetwork_U_Socket& operator=(const CZqNetwork_U_Socket&) = delete;

  void SetState(uint32_t state);
  // Moves state 1 to 2 (waking a waiting Connect) and resets the silence count.
  void OnAlive();
  // Writes the own id into word 0 and sends the datagram to the peer.
  void SendTo(CZqNetwork_U_Dg* dg);
  // A window datagram: the window, the cumulative acknowledgement and the
  // proof word. SendWindow counts as telling the peer that much; the
  // periodic keep-alive does not, so that it never makes the next one
  // look needless.
  void SendWindow();
  void SendKeepAlive();
  void SendConnect();
  // Offers the connection to the send thread when its first queued datagram
  // fits the windows (on a thread inside a CZqNetwork_U_Burst, when the
  // burst ends, unless `now`).
  void NotifyOS(bool now = false);
  // Whether the first queued datagram fits the windows.
  bool ReadyToSend();
  // A data datagram from the receive thread; takes it over. Writes the ack
  // to send, if any, to `ack` (20 bytes) and returns how many copies of it
  // to send (0: none).
  int OnSEQ(CZqNetwork_U_Dg* dg, char* ack);
  // Hands the datagrams that OnSEQ put in order to Recv (the receive
  // thread does so once per received batch, so a reader wakes once).
  void Deliver();
  // Builds the 20-byte ack of what was received so far.
  void BuildAck(char* ack);
  // An ack or window datagram; without notify the caller calls NotifyOS
  // itself (the receive thread does so once per received batch).
  void OnACK(const CZqNetwork_U_Dg* dg, bool notify = true);
  void OnWnd(const CZqNetwork_U_Dg* dg);
  void OnTimer_Connecting(double dt);
  void OnTimer_Established(double dt);
  // Datagrams sent at `nowUs` were listed (m_UnackLock held).
  void Transmitted(uint64_t nowUs);
  // Whether the keep-alive due now would tell the peer nothing: an ack or a
  // window datagram said the same within the interval, or, once the peer
  // has proven its address, data kept it from falling silent (its own data
  // is acknowledged as it arrives, and a lost acknowledgement is repaired
  // by its resend). Never while this side's window was lately too small
  // for the peer to send into.
  bool KeepAliveNeedless(uint64_t nowUs) const;
  // When the timer thread next has anything to do for this connection
  // (prompt timing; read on the timer thread after its pass).
  uint64_t TimerDueUs() const;
  // Whether a datagram of this type, sequence or ack belongs to the
  // connection's current window (a fixed-id connection follows a new source
  // address only then).
  bool InWindow(const CZqNetwork_U_Dg* dg) const;
  void MoveTo(const sockaddr_in& from);
  // The free receive window to advertise now (also remembered as the last
  // one advertised).
  uint32_t FreeWindow();
  // The same, without remembering it.
  uint32_t FreeWindowNow() const;
  // FreeWindow for a datagram that leaves now: also remembered when it is
  // too small for the peer to send into (m_nNarrowToldUs).
  uint32_t FreeWindowTold() {
    const uint32_t free = FreeWindow();
    if (free < kStallWindow) m_nNarrowToldUs.store(wirelay::NowUs(), std::memory_order_relaxed);
    return free;
  }
  // Rewrites the window of a built ack to what is free now.
  void RefreshAck(char* ack) {
    const uint32_t w = FreeWindowTold() | (CZqNetwork_U_Dg::TYPE_ACK << CZqNetwork_U_Dg::kTypeShift);
    std::memcpy(ack + 8, &w, 4);
  }
  void SetRData(const char* data, uint32_t len);
  // Receive thread: word 12 of a window or ack datagram of the peer.
  void OnProofWord(uint32_t word);
  // What this side puts in word 12 of its window and ack datagrams: its
  // challenge (accepted connection) or the peer's challenge sent back.
  uint32_t ProofWord() const {
    return m_nChallenge != 0 ? m_nChallenge : m_nEcho.load(std::memory_order_relaxed);
  }
  // The connect wait of Connect.
  void WaitConnected();

  CZqNetwork_U* m_pNet;
  uint32_t m_nID;
  // When the connection was made (wirelay::NowUs): the timer thread charges
  // a connection no time from before it existed.
  const uint64_t m_nOpenedUs;
  std::atomic<uint32_t> m_nState;
  sockaddr_in m_RAddr;
  std::atomic<uint64_t> m_nRemote;  // packed address and port for the threads
  std::mutex m_AddrLock;

  CZqKernel_Vector<char, 0> m_Data;
  uint32_t m_nDataLen = 0;
  CZqKernel_Vector<char, 0> m_RData;
  uint32_t m_nRDataLen = 0;

  double m_dConnTimer = 0.0;
  uint32_t m_nConnRetry = 0;
  std::mutex m_ConnLock;
  std::condition_variable m_ConnCond;
  bool m_bConnWait = false;

  std::atomic<uint32_t> m_nClosedByUser{0};

  // The address proof (PeerProven): the challenge of an accepted connection
  // (set before it is listed, never 0), or 0 on the connecting side, which
  // keeps the peer's challenge to send back.
  uint32_t m_nChallenge = 0;
  std::atomic<uint32_t> m_nEcho{0};
  std::atomic<bool> m_bProven{false};
  std::atomic<uint32_t> m_nRef{1};

  CZqNetwork_U_OS_Notify m_OSNode{this};
  CZqNetwork_U_Flux m_Flux;

  std::atomic<uint32_t> m_nSeqSend{0};
  std::atomic<uint32_t> m_nSeqExpect{0};
  uint32_t m_nLastAck = 0;
  // The highest cumulative acknowledgement of the peer's acks (not of its
  // window datagrams), m_UnackLock held: what the peer surely had before
  // its next ack left.
  uint32_t m_nAckedInAcks = 0;
  uint32_t m_nDupAck = 0;

  std::mutex m_UnackLock;
  CZqKernel_List<CZqNetwork_U_Dg> m_Unacked;

  // Datagrams received ahead of order: a ring indexed by sequence number,
  // at most kAheadSlots ahead of the next expected one.
  static constexpr uint32_t kAheadSlots = 4096;
  std::unique_ptr<CZqNetwork_U_Dg*[]> m_Ahead;
  uint32_t m_nAheadCount = 0;

  std::vector<CZqNetwork_U_Dg*> m_Staged;  // receive thread: in order, not yet handed over
  CZqKernel_Double<CZqNetwork_U_Dg*, 0> m_Recv;
  std::mutex m_RecvLock;
  // Guarded by m_RecvLock: whether data keeps coming to Recv, so that a
  // waiting Recv watches for it a moment before it sleeps.
  wirelay::SpinGate m_RecvGate;
  bool m_bRecvStreaming = false;

  static constexpr uint32_t kWindowLimit = 0xffff;
  static constexpr uint32_t kWindowUpdateBytes = 32768;
  uint32_t m_nWndLimit = kWindowLimit;
  std::atomic<uint32_t> m_nHeld{0};
  // Below this a peer may be unable to send a single datagram.
  static constexpr uint32_t kStallWindow = 2 * CZqNetwork_U_Dg::kMaxLen;
  std::atomic<uint32_t> m_nLastAdvertised{kWindowLimit};
  uint32_t m_nConsumed = 0;
  double m_dKeepAlive = 0.0;
  // When this side last sent the peer an ack or a window datagram (all a
  // keep-alive says), and when it last sent data (wirelay::NowUs).
  std::atomic<uint64_t> m_nToldUs{0};
  std::atomic<uint64_t> m_nDataSentUs{0};
  // When this side last told the peer a window too small to send into: the
  // datagram that opens it again may be lost, and until the keep-alives
  // have repeated the open window for a while they are all sent.
  std::atomic<uint64_t> m_nNarrowToldUs{0};
  std::atomic<uint32_t> m_nSilence{0};
  uint32_t m_nSinceAck = 0;
  uint32_t m_nLastSeen = 0;
  bool m_bAckOwed = false;  // receive thread: listed for the end-of-batch ack
  uint32_t m_nSRTT = 0;
  uint32_t m_nRTTVar = 0;
  uint32_t m_nRTO = 1000;

  // --- The prompt timing's state (CZqNetwork_U.h). The sender's part is
  // guarded by m_UnackLock.
  // Round trip measured from transmission to acknowledgement, microseconds.
  uint32_t m_nSrttUs = 0;  // 0: no sample yet
  uint32_t m_nRttVarUs = 0;
  uint32_t m_nMinRttUs = UINT32_MAX;
  uint32_t m_nRtoUs = 1000000;
  // The least resend time-out this peer is given. A peer acknowledges
  // when its own threads get to run, which on a busy host is now and then
  // many milliseconds after the datagram arrived. The floor follows the
  // second longest the peer took to acknowledge the latest datagram it had,
  // over the last few seconds (two buckets of kPeakBucketUs); and a resend that
  // came back late (the peer stood still) shows how late: the floor rises
  // to that and half as much again, fading by a thirty-second a second.
  uint32_t m_nPeakAckUs[4] = {0, 0, 0, 0};  // the two longest of each bucket, the latest first
  uint64_t m_nPeakSinceUs = 0;
  uint32_t m_nNeedlessFloorUs = 0;
  uint64_t m_nFloorFadeUs = 0;
  // The floor as UpdateRto last worked it out (for the tests).
  uint32_t m_nFloorUs = 0;
  // The latest transmission known to have arrived, and its round trip: a
  // datagram sent before it and still unacknowledged a reorder window
  // later is lost.
  bool m_bRackSet = false;
  uint64_t m_nRackSentUs = 0;
  uint32_t m_nRackSeq = 0;
  uint32_t m_nRackRttUs = 0;
  // Reordering: seen at all on this path, and how many quarter round trips
  // a hole may wait before it is taken as lost (grows with every needless
  // resend the peer reports).
  bool m_bReorderSeen = false;
  uint32_t m_nReorderQuarters = 1;
  uint32_t m_nReorderUs = 0;  // the longest a reordered datagram came late
  uint64_t m_nReorderDecayUs = 0;
  // A loss episode lasts until the first datagram sent after it began is
  // acknowledged; the congestion window is halved once per episode, and
  // restored when the peer reports every resend of the episode needless
  // (or one of them surely needless). The peer's reports on an episode can
  // come after the next one began (a stall of the peer can outlast a
  // round trip): the last few episodes are kept, and undoing an earlier
  // one gives back its share of the window's reductions since.
  bool m_bRecovering = false;
  uint32_t m_nRecoverSeq = 0;
  uint32_t m_nEpisode = 0;
  struct Episode {
    uint32_t id = 0;  // 0: none
    uint32_t resends = 0;
    uint32_t needless = 0;
    uint32_t cwndBefore = 0;
    uint32_t cwndAfter = 0;  // the episode's lowest window
    uint32_t ssthreshBefore = 0;
    bool undone = false;
  };
  static constexpr uint32_t kEpisodeRing = 4;
  Episode m_Episodes[kEpisodeRing] = {};
  Episode* FindEpisode(uint32_t id) {
    Episode& e = m_Episodes[id % kEpisodeRing];
    return id != 0 && e.id == id ? &e : nullptr;
  }
  // The peer reported a resend of episode `id` needless (surely so when
  // `surely`). m_UnackLock held.
  void EpisodeResendNeedless(uint32_t id, bool surely);
  // The last resends, to tell a needless one.
  struct Resent {
    uint32_t seq;
    uint32_t episode;
    bool valid;
    uint64_t firstUs;   // the datagram's first transmission
    uint64_t resentUs;  // and its first resend
  };
  static constexpr int kResentRing = 16;
  Resent m_Resent[kResentRing] = {};
  int m_nResentNext = 0;
  // When the timer thread next has anything to do for this connection
  // (monotonic microseconds; UINT64_MAX: nothing unacknowledged).
  std::atomic<uint64_t> m_nNextDueUs{UINT64_MAX};
  // Receiver: the highest sequence number received, and the wire bytes
  // held in the ahead-of-order ring (written by the receive thread).
  uint32_t m_nHighest = 0xffffffffu;
  // The last holes told several times over, and for how many new holes the
  // receiver tells only once: a duplicate of a hole it told about means the
  // path reorders and the copies made the sender resend for nothing.
  static constexpr int kHoleRing = 8;
  uint32_t m_nHoles[kHoleRing] = {};
  bool m_bHoleValid[kHoleRing] = {};
  int m_nHoleNext = 0;
  uint32_t m_nHoleQuiet = 0;
  std::atomic<uint32_t> m_nAheadBytes{0};
  double m_dSilenceCarry = 0.0;  // timer thread: the fraction of a ms not yet counted
  // Timer thread: when to probe a peer that said it had no room (0: not
  // blocked), and how many probes went unanswered.
  uint64_t m_nProbeAtUs = 0;
  uint32_t m_nProbes = 0;

  // Copies of the ack that tells a prompt sender, or a plain one at its
  // fourth duplicate, about a new hole; and for how many holes the receiver
  // tells once only after the copies proved needless.
  static constexpr int kHoleAcks = 4;
  static constexpr uint32_t kHoleQuietFor = 64;

 private:
  friend class CZqNetwork_U;
  ~CZqNetwork_U_Socket() override;
  // Recv's body: waits up to `waitMs` (negative: without limit, 0: not at
  // all, nor for the receive lock).
  int recv(CZqNetwork_U_Stuff* batch, int32_t waitMs);
  // Prompt timing steps (CZqNetwork_U_Socket_Prompt.cpp).
  void OnAckPrompt(const CZqNetwork_U_Dg* dg, bool notify);
  void OnTimerPrompt();
  void ProbeWindow(uint64_t nowUs);
  // The resend time-out of a datagram resent `retry` times.
  uint64_t TimeoutUs(uint32_t retry) const;
  uint32_t ReorderWindowUs() const;
  // Whether the datagram left before the latest one known to have arrived.
  bool SentBeforeRack(const CZqNetwork_U_Dg* d) const;
  void SampleRtt(uint32_t rttUs, uint64_t nowUs);
  // The peer took `ackUs` to acknowledge its latest datagram.
  void PeakAck(uint32_t ackUs, uint64_t nowUs);
  // How late the peer's acknowledgements have been more than once lately.
  uint32_t LateAckUs() const;
  void UpdateRto();
  // The resend of datagram `seq` is no longer looked for in the peer's
  // reports. m_UnackLock held.
  void ForgetResent(uint32_t seq) {
    for (Resent& r : m_Resent)
      if (r.valid && r.seq == seq) r.valid = false;
  }
  // An ack (cumulative `a`, selective `sel`) arrived: whether it names a
  // resend that arrived, or one the peer got twice. m_UnackLock held.
  void ResendReported(uint32_t a, uint32_t sel, uint64_t nowUs);
  // A resend of a datagram first sent at `firstUs` and first resent at
  // `resentUs` proved needless at `nowUs`.
  void ResendNeedless(uint64_t firstUs, uint64_t resentUs, uint64_t nowUs);
  // Resends the lost datagrams among the unacknowledged ones (those whose
  // deadline passed, those sent before one that arrived, and the first one
  // at the third duplicate ack), halving the window once per episode, and
  // works out the next deadline. m_UnackLock held.
  void RepairLosses(uint64_t nowUs, bool dupThird);
};

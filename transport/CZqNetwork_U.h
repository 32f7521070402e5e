// A transport endpoint: one UDP socket, its table of connections and three
// threads (timer, receive, send). Connect opens connections to other
// endpoints; with Listen(1) connect datagrams from unknown peers open
// connections that Accepts hands out (whose peers then prove their
// addresses, CZqNetwork_U_Socket::PeerProven), and other datagrams of
// connections not in the table are answered with a close.
//
// Connection pointers returned by Connect and Accepts carry one reference
// for the caller, which Close gives back (see CZqNetwork_U_Socket.h).
//
// Timing (SetTiming): the wire format and every datagram are the same under
// both timings, and an endpoint of either works with a peer of the other.
// - TIMING_PROMPT, the default, repairs a lost datagram within about a
//   round trip (a few milliseconds at most on a quiet path): every datagram
//   has its own resend deadline, and the timer thread wakes when the
//   earliest is due; the resend time-out comes from the round trip measured
//   from transmission (with half a round trip of slack, and never below
//   the peer's floor: 5 ms, or as late as its acknowledgements have shown
//   they can be, so that a peer that is only late gets no resend); a datagram sent before one the peer has
//   acknowledged is resent at once, or, on a path that has been seen to reorder, once it is later than the
//   path has ever made a datagram (so every hole is repaired, not only the first, and reordering and jitter
//   cause few needless resends); the congestion window is halved once per loss episode, and restored when the
//   peer names every resend of the episode, or at once when it reports a datagram received twice; a peer's
//   "no room" is probed while data waits. As a receiver it acknowledges a new hole at once four times over
//   (so that a plain-timing sender resends at its fourth duplicate; once only, for a while, after that proved
//   needless) and advertises a window that data held behind a hole does not close.
// - TIMING_PLAIN is the protocol's plain timing: a timer pass every 0.2 s
//   that charges its whole period to every waiting datagram, a resend
//   time-out of 200 ms at least measured from the queue tick, a resend at
//   the fourth duplicate acknowledgement of the first hole only, the
//   congestion window back to 3072 bytes after every pass that resent
//   anything, and a window that counts the data held behind a hole. A loss
//   costs a paced stream 0.1-0.4 s, and a bulk transfer most of its speed.
// docs/transport-timing.md has the figures behind the choice.
//
// Threads and locks (docs/transport-threads.md):
// - receive thread: all incoming datagrams (accept, state changes, OnSEQ,
//   OnACK); it alone touches the ahead-of-order ring, the staged datagrams,
//   the ack counters and the last ack received;
// - send thread: numbers and transmits queued datagrams as the windows
//   open; one system call carries the datagrams of several connections. A
//   message that Send finds nothing queued before (outside a burst) is
//   numbered and transmitted by the calling thread itself, unless the send
//   thread has the connection on its work list; both number under the
//   connection's m_SendLock, which alone adds to the bytes in flight;
// - timer thread: connect retries, retransmission, silence, keep-alives,
//   window probes, and taking closed connections out of the table;
// - callers: Connect, Close, Accepts, Send, Recv.
// Lock order inside a connection: m_SendLock, then m_UnackLock, then the
// flow lock; the work-list lock only inside m_SendLock. Only the send thread
// holds the m_UnackLock of several connections at once (while one system
// call sends their datagrams), and it takes the next one's m_SendLock
// meanwhile; no other thread holds two connections' locks (a caller that
// transmits holds its own connection's only). The table lock
// is never held while a connection lock is taken.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kernel/CZqKernel_Double.h"
#include "kernel/CZqKernel_List.h"
#include "net/UdpSocket.h"
#include "transport/CZqNetwork_U_Socket.h"

class CZqNetwork_U {
 public:
  enum IDTYPE : uint32_t { IDTYPE_AUTO = 0, IDTYPE_FIXED = 1 };
  enum TIMING : uint32_t { TIMING_PROMPT = 0, TIMING_PLAIN = 1 };
  // A listening endpoint answers datagrams of connections it does not know
  // at most this many a second: each answer goes to a source anyone may forge.
  static constexpr uint32_t kUnknownAnswersPerSecond = 4096;

  CZqNetwork_U();
  virtual ~CZqNetwork_U();
  CZqNetwork_U(const CZqNetwork_U&) = delete;
  CZqNetwork_U& operator=(const CZqNetwork_U&) = delete;

  // Binds `local` and starts the threads; 1 on success, 0 on any failure
  // (the endpoint is then unusable; Quit or the destructor tidy up).
  int Init(const sockaddr_in* local);
  // 1: connect datagrams from peers not in the table open connections.
  void Listen(int on) { m_nListen.store(on ? 1 : 0); }
  // The connections accepted since the previous call; the array stays valid
  // until the next call. Each carries a reference for the caller.
  CZqNetwork_U_Socket** Accepts(uint32_t& count);
  uint32_t Accepts(CZqNetwork_U_Socket**& sockets);
  // Opens a connection; null when length + 16 > 1024 or a non-zero id has
  // bit 31 set. With wait non-zero returns once established or given up.
  CZqNetwork_U_Socket* Connect(const sockaddr_in* remote, const char* data, uint32_t length, uint32_t id,
                               int wait);
  // Sends the close datagram, sets state 0 and gives back the caller's
  // reference; null does nothing.
  void Close(CZqNetwork_U_Socket* s);
  // Stops the threads, closes every connection not yet closed by its user
  // (giving back that reference) and closes the socket. No-op when not running.
  void Quit();
  // Iterates the open connections: null gives the first. The result is only
  // valid while the caller knows the connection is open.
  CZqNetwork_U_Socket* GetSocket(CZqNetwork_U_Socket* prev);
  // A new automatic id for that remote address: random, bit 31 set, not in
  // use towards that address.
  uint32_t ID(const sockaddr_in* remote);
  static IDTYPE IDType(uint32_t id) { return (id & 0x80000000u) ? IDTYPE_AUTO : IDTYPE_FIXED; }
  static uint32_t SwapID(uint32_t id) { return id ^ 0x40000000u; }

  // The timing of every connection of the endpoint (see the top of this
  // file). May be set at any time; connections follow from their next step.
  void SetTiming(TIMING timing) { m_nTiming.store(timing, std::memory_order_relaxed); }
  TIMING Timing() const { return static_cast<TIMING>(m_nTiming.load(std::memory_order_relaxed)); }
  bool Prompt() const { return Timing() == TIMING_PROMPT; }

  // The bound local address (port chosen by the system when 0 was asked).
  bool LocalAddr(sockaddr_in* out) const { return m_Sock.LocalAddr(*out); }

  // --- Table maintenance and internals used by the threads.
  void PushSocket(CZqNetwork_U_Socket* s);
  CZqNetwork_U_Socket* PopSocket(CZqNetwork_U_Socket* s);
  // Finds the connection for a datagram from `from` whose id, turned to this
  // side, is `id`; the result carries a reference for the caller.
  CZqNetwork_U_Socket* QuerySocket(const sockaddr_in* from, uint32_t id);
  void Offer(CZqNetwork_U_Socket* s);  // NotifyOS's half: the work list
  // Offers several connections at once, waking the send thread once.
  void Offer(CZqNetwork_U_Socket* const* s, size_t n);
  // Numbers and transmits from the calling thread what the windows allow
  // of a connection's queue, unless the send thread has the connection on
  // its work list; more than one turn's worth is left to the send thread.
  void TransmitHere(CZqNetwork_U_Socket* s);
  void SendRaw(const void* buf, uint32_t len, const sockaddr_in& to) { m_Sock.SendTo(buf, len, to); }
  void SendBatch(const net::UdpSocket::SendItem* items, int n) { m_Sock.SendBatch(items, n); }
  // A connection has something for the timer thread to do at `dueUs`
  // (monotonic microseconds, prompt timing): wakes the thread when that is
  // earlier than it meant to wake.
  void TimerDue(uint64_t dueUs);

 private:
  static uint64_t KeyOf(const sockaddr_in* addr, uint32_t id);
  void Thread_Process();
  void Thread_IS();
  void Thread_OS();
  struct Acks;
  struct Outgoing;
  void Dispatch(CZqNetwork_U_Dg*& dg, const sockaddr_in& from, Acks& acks);
  void Accept(const CZqNetwork_U_Dg* dg, const sockaddr_in& from, uint32_t id);
  // A datagram (not a connect, not a close) of a connection not in the
  // table: a listening endpoint answers it with a close marked
  // kUnknownConnection, at most kUnknownAnswersPerSecond a second.
  void AnswerUnknown(const sockaddr_in& from, uint32_t id);
  uint64_t m_nUnknownRefillUs = 0;  // receive thread
  uint32_t m_nUnknownAnswers = 0;   // receive thread
  // Numbers what the windows allow of the connection's queue and adds it to
  // the outgoing batch, keeping the connection's m_UnackLock until the batch
  // has gone. For a connection `listed` on the work list (the send thread's
  // turn), moves it to the back of the list when more is waiting (true),
  // else takes it off (false); for one that is not (a caller's own Send),
  // does nothing while the send thread has it listed, and offers it when
  // more is waiting than one turn carries.
  bool Transmit(CZqNetwork_U_Socket* s, Outgoing& out, bool listed);
  // Sends the outgoing batch and lets its connections go.
  void Flush(Outgoing& out);

  net::UdpSocket m_Sock;
  std::atomic<uint32_t> m_nListen{0};
  std::atomic<uint32_t> m_nTiming{TIMING_PROMPT};
  std::atomic<bool> m_bStopTimer{false};
  std::atomic<bool> m_bStopRecv{false};
  bool m_bRunning = false;
  std::thread m_Timer;
  std::mutex m_TimerLock;
  std::condition_variable m_TimerCond;
  std::atomic<uint64_t> m_nTimerDueUs{UINT64_MAX};  // the earliest deadline the timer knows of
  std::thread m_RecvThread;
  std::thread m_SendThread;

  std::mutex m_WorkLock;
  std::condition_variable m_WorkCond;
  bool m_bQuitSend = false;
  bool m_bSendSleeping = false;             // guarded by m_WorkLock
  int m_nTransmitting = 0;                  // callers in TransmitHere; guarded by m_WorkLock
  std::atomic<bool> m_bWorkPending{false};  // the work list is not empty
  CZqKernel_List<CZqNetwork_U_OS_Notify> m_Work;

  mutable std::shared_mutex m_TableLock;
  std::unordered_map<uint64_t, std::unordered_map<uint32_t, CZqNetwork_U_Socket*>> m_Table;
  CZqKernel_List<CZqNetwork_U_Socket> m_Open;

  CZqKernel_Double<CZqNetwork_U_Socket*, 1> m_AcceptQ;
  std::vector<CZqNetwork_U_Socket*> m_Accepted;  // handed out by the last Accepts
};

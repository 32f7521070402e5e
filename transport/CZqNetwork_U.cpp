#include "transport/CZqNetwork_U.h"

#include <pthread.h>
#include <sys/random.h>

#include <cstring>

#include "kernel/CZqKernel_FPSEx.h"
#include "kernel/CZqKernel_Memory.h"
#include "transport/CZqNetwork.h"
#include "transport/SpinWait.h"

namespace {

constexpr uint32_t kRecvTimeoutMs = 1000;
constexpr double kPlainPassSeconds = 0.2;
// The prompt timing's timer passes: no closer than this (deadlines due
// within it are served together), and no further apart than that.
constexpr uint64_t kPromptMinPassUs = 2000;
constexpr uint64_t kPromptIdlePassUs = 100000;
constexpr int kRecvBatch = 32;
constexpr int kSendBatch = 32;

uint32_t RandomWord() {
  uint32_t v = 0;
  if (getrandom(&v, sizeof(v), 0) != static_cast<ssize_t>(sizeof(v))) {
    // No entropy source: fall back to the clock, still never 0 with bit 31.
    v = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  return v;
}

bool SameAddr(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

}  // namespace

CZqNetwork_U::CZqNetwork_U() = default;

CZqNetwork_U::~CZqNetwork_U() { Quit(); }

uint64_t CZqNetwork_U::KeyOf(const sockaddr_in* addr, uint32_t id) {
  return IDType(id) == IDTYPE_AUTO ? CZqNetwork::Addr2Int64(addr) : 0;
}

int CZqNetwork_U::Init(const sockaddr_in* local) {
  if (m_bRunning || local == nullptr) return 0;
  m_bStopTimer = false;
  m_bStopRecv = false;
  m_bQuitSend = false;
  m_bRunning = true;
  m_Timer = std::thread([this] { Thread_Process(); });
  if (!m_Sock.Open(*local, kRecvTimeoutMs)) return 0;
  m_RecvThread = std::thread([this] { Thread_IS(); });
  m_SendThread = std::thread([this] { Thread_OS(); });
  return 1;
}

// --- table ------------------------------------------------------------------

void CZqNetwork_U::PushSocket(CZqNetwork_U_Socket* s) {
  std::unique_lock<std::shared_mutex> lock(m_TableLock);
  m_Open.PushBack(s);
  m_Table[KeyOf(&s->m_RAddr, s->m_nID)][s->m_nID] = s;
}

CZqNetwork_U_Socket* CZqNetwork_U::PopSocket(CZqNetwork_U_Socket* s) {
  std::unique_lock<std::shared_mutex> lock(m_TableLock);
  const uint64_t key = KeyOf(&s->m_RAddr, s->m_nID);
  auto outer = m_Table.find(key);
  if (outer != m_Table.end()) {
    auto inner = outer->second.find(s->m_nID);
    // A later connection with the same key and id replaced this one: keep it.
    if (inner != outer->second.end() && inner->second == s) outer->second.erase(inner);
    if (outer->second.empty()) m_Table.erase(outer);
  }
  CZqNetwork_U_Socket* prev = s->Owner() == &m_Open ? s->Prev() : nullptr;
  m_Open.Remove(s);
  return prev;
}

CZqNetwork_U_Socket* CZqNetwork_U::QuerySocket(const sockaddr_in* from, uint32_t id) {
  std::shared_lock<std::shared_mutex> lock(m_TableLock);
  auto outer = m_Table.find(KeyOf(from, id));
  if (outer == m_Table.end()) return nullptr;
  auto inner = outer->second.find(id);
  if (inner == outer->second.end()) return nullptr;
  inner->second->AddRef();
  return inner->second;
}

CZqNetwork_U_Socket* CZqNetwork_U::GetSocket(CZqNetwork_U_Socket* prev) {
  std::shared_lock<std::shared_mutex> lock(m_TableLock);
  if (prev == nullptr) return m_Open.First();
  return prev->Owner() == &m_Open ? prev->Next() : nullptr;
}

uint32_t CZqNetwork_U::ID(const sockaddr_in* remote) {
  const uint64_t key = CZqNetwork::Addr2Int64(remote);
  for (;;) {
    uint32_t id = RandomWord() | 0x80000000u;
    std::shared_lock<std::shared_mutex> lock(m_TableLock);
    auto outer = m_Table.find(key);
    if (outer == m_Table.end() || outer->second.count(id) == 0) return id;
  }
}

// --- public operations ----------------------------------------------------

CZqNetwork_U_Socket* CZqNetwork_U::Connect(const sockaddr_in* remote, const char* data, uint32_t length,
                                           uint32_t id, int wait) {
  if (remote == nullptr || length > CZqNetwork_U_Dg::kMaxPayload) return nullptr;
  if (id != 0 && (id & 0x80000000u)) return nullptr;
  if (length > 0 && data == nullptr) return nullptr;
  if (!m_bRunning || !m_Sock.IsOpen()) return nullptr;
  if (id == 0) id = ID(remote);
  (void)CZqKernel_Memory::Instance();
  auto* s = new (std::nothrow) CZqNetwork_U_Socket(this, *remote, id, CZqNetwork_U_Socket::STATE_CONNECTING);
  if (s == nullptr) return nullptr;
  if (length > 0 && s->m_Data.Reserve(length)) {
    std::memcpy(s->m_Data.Data(), data, length);
    s->m_nDataLen = length;
  }
  s->m_bProven.store(true, std::memory_order_relaxed);  // the question is the accepting side's
  s->AddRef();                                          // the caller's reference
  PushSocket(s);
  s->SendConnect();
  if (wait) s->WaitConnected();
  return s;
}

void CZqNetwork_U::Close(CZqNetwork_U_Socket* s) {
  if (s == nullptr) return;
  uint32_t expected = 0;
  if (!s->m_nClosedByUser.compare_exchange_strong(expected, 1)) return;  // closed before
  char b[16];
  const uint32_t words[4] = {s->m_nID, 0, CZqNetwork_U_Dg::kCloseWord, 0};
  std::memcpy(b, words, sizeof(b));
  const sockaddr_in to = s->RemoteAddr();
  if (s->State() != CZqNetwork_U_Socket::STATE_CLOSED) m_Sock.SendTo(b, sizeof(b), to);
  s->SetState(CZqNetwork_U_Socket::STATE_CLOSED);
  s->Release();  // the caller's reference
}

CZqNetwork_U_Socket** CZqNetwork_U::Accepts(uint32_t& count) {
  CZqNetwork_U_Socket** got = nullptr;
  count = m_AcceptQ.Swap(got);
  m_Accepted.assign(got, got + count);
  return m_Accepted.data();
}

uint32_t CZqNetwork_U::Accepts(CZqNetwork_U_Socket**& sockets) {
  uint32_t n = 0;
  sockets = Accepts(n);
  return n;
}

void CZqNetwork_U::Quit() {
  if (!m_bRunning) return;
  m_bStopRecv = true;
  m_Sock.ShutdownRead();
  if (m_RecvThread.joinable()) m_RecvThread.join();
  {
    std::lock_guard<std::mutex> lock(m_WorkLock);
    m_bQuitSend = true;
  }
  m_WorkCond.notify_all();
  if (m_SendThread.joinable()) m_SendThread.join();
  {
    std::unique_lock<std::mutex> lock(m_WorkLock);
    m_WorkCond.wait(lock, [&] { return m_nTransmitting == 0; });
  }
  {
    std::lock_guard<std::mutex> lock(m_TimerLock);
    m_bStopTimer = true;
  }
  m_TimerCond.notify_all();
  if (m_Timer.joinable()) m_Timer.join();

  // Connections never taken by Accepts: their reference is the user's.
  CZqNetwork_U_Socket** pending = nullptr;
  uint32_t n = m_AcceptQ.Swap(pending);
  std::vector<CZqNetwork_U_Socket*> left(pending, pending + n);
  n = m_AcceptQ.Swap(pending);
  left.insert(left.end(), pending, pending + n);
  for (CZqNetwork_U_Socket* s : left) Close(s);
  // Connections still waiting for the send thread hold a reference each.
  while (CZqNetwork_U_OS_Notify* node = m_Work.First()) {
    m_Work.Remove(node);
    node->m_pSocket->Release();
  }
  while (CZqNetwork_U_Socket* s = m_Open.First()) {
    Close(s);  // gives back the user's reference unless the user did
    PopSocket(s);
    s->Release();  // the table's reference
  }
  m_Sock.Close();
  m_bRunning = false;
}

// --- send thread ------------------------------------------------------------

// The datagrams of one sendmmsg call, from one or more connections, and the
// connections whose m_UnackLock is held until the call is made: an
// acknowledgement could otherwise free a datagram while it is being sent.
struct CZqNetwork_U::Outgoing {
  static constexpr int kMaxItems = 64;
  net::UdpSocket::SendItem items[kMaxItems];
  sockaddr_in to[kMaxItems];
  CZqNetwork_U_Socket* locked[kMaxItems];
  std::vector<CZqNetwork_U_Socket*> release;  // work-list references to give back
  int nItems = 0;
  int nLocked = 0;
  bool Holds(const CZqNetwork_U_Socket* s) const {
    for (int i = 0; i < nLocked; ++i)
      if (locked[i] == s) return true;
    return false;
  }
};

void CZqNetwork_U::Offer(CZqNetwork_U_Socket* s) { Offer(&s, 1); }

void CZqNetwork_U::Offer(CZqNetwork_U_Socket* const* s, size_t n) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(m_WorkLock);
    if (m_bQuitSend) return;
    const bool wasEmpty = m_Work.First() == nullptr;
    for (size_t i = 0; i < n; ++i) {
      if (s[i]->m_OSNode.InList()) continue;
      s[i]->AddRef();  // the work list's reference
      m_Work.PushBack(&s[i]->m_OSNode);
    }
    if (m_Work.First() != nullptr) {
      wake = wasEmpty && m_bSendSleeping;
      m_bWorkPending.store(true, std::memory_order_release);
    }
  }
  if (wake) m_WorkCond.notify_one();
}

bool CZqNetwork_U::Transmit(CZqNetwork_U_Socket* s, Outgoing& out, bool listed) {
  CZqNetwork_U_Dg* batch[kSendBatch];
  int n = 0;
  bool more = false;
  // Each connection gets at most kSendBatch datagrams per turn, so that one
  // busy connection does not hold up the others on the work list.
  const int cap = std::min(kSendBatch, Outgoing::kMaxItems - out.nItems);
  std::unique_lock<std::mutex> queue(s->m_SendLock);
  // The room in the windows, read once per batch: only this step adds to
  // the bytes in flight, and acknowledgements only make more room meanwhile.
  uint64_t room;
  {
    std::lock_guard<std::mutex> flux(s->m_Flux.m_Lock);
    const uint64_t wnd = std::min(s->m_Flux.m_nPeerWnd, s->m_Flux.m_nCwnd);
    room = wnd > s->m_Flux.m_nInFlight ? wnd - s->m_Flux.m_nInFlight : 0;
  }
  uint32_t taken = 0;
  while (CZqNetwork_U_Dg* dg = s->m_SendQueue.First()) {
    if (n == cap) {
      more = true;
      break;
    }
    if (static_cast<uint64_t>(taken) + dg->m_nLen > room) break;
    taken += dg->m_nLen;
    s->m_SendQueue.Remove(dg);
    dg->SetWord(4, s->m_nSeqSend.fetch_add(1, std::memory_order_acq_rel));
    dg->SetWord(0, s->m_nID);
    dg->m_dTimer = 0.0;
    batch[n++] = dg;
  }
  if (taken > 0) {
    std::lock_guard<std::mutex> flux(s->m_Flux.m_Lock);
    s->m_Flux.m_nInFlight += taken;
  }
  if (listed) {
    std::lock_guard<std::mutex> work(m_WorkLock);
    if (more)
      m_Work.PushBack(&s->m_OSNode);  // to the back: other connections get their turn
    else
      m_Work.Remove(&s->m_OSNode);
    m_bWorkPending.store(m_Work.First() != nullptr, std::memory_order_release);
    if (!more) out.release.push_back(s);
  } else if (more) {
    Offer(s);  // the rest is the send thread's
  }
  if (n == 0) return more;
  // The unacknowledged list is taken before the queue is let go, so that
  // datagrams are listed in the order they were numbered.
  s->m_UnackLock.lock();
  queue.unlock();
  const int k = out.nLocked++;
  out.locked[k] = s;
  out.to[k] = s->RemoteAddr();
  const uint64_t now = wirelay::NowUs();
  for (int i = 0; i < n; ++i) {
    batch[i]->m_nSentUs = now;
    batch[i]->m_nFirstUs = now;
    s->m_Unacked.PushBack(batch[i]);
    out.items[out.nItems++] = {batch[i]->m_Buf, batch[i]->m_nLen, &out.to[k]};
  }
  s->Transmitted(now);
  return more;
}

void CZqNetwork_U::TransmitHere(CZqNetwork_U_Socket* s) {
  {
    // A connection on the work list is the send thread's turn already (both
    // would number under its m_SendLock, but would contend for it). Quit
    // waits for the callers that passed here before it closes the socket.
    std::lock_guard<std::mutex> work(m_WorkLock);
    if (m_bQuitSend || s->m_OSNode.InList()) return;
    ++m_nTransmitting;
  }
  Outgoing out;
  Transmit(s, out, false);
  Flush(out);
  bool last;
  {
    std::lock_guard<std::mutex> work(m_WorkLock);
    last = --m_nTransmitting == 0 && m_bQuitSend;
  }
  if (last) m_WorkCond.notify_all();
}

void CZqNetwork_U::Flush(Outgoing& out) {
  if (out.nItems > 0) m_Sock.SendBatch(out.items, out.nItems);
  for (int i = 0; i < out.nLocked; ++i) out.locked[i]->m_UnackLock.unlock();
  for (CZqNetwork_U_Socket* s : out.release) s->Release();
  out.release.clear();
  out.nItems = 0;
  out.nLocked = 0;
}

void CZqNetwork_U::Thread_OS() {
  pthread_setname_np(pthread_self(), "wirelay-send");
  wirelay::SpinGate gate;
  bool streaming = false;
  Outgoing out;
  for (;;) {
    // Work comes in bursts (an ack opens the window again microseconds
    // later): while it does, watch for it a little while before sleeping,
    // so that the thread that offers work need not wake this one.
    if (streaming)
      gate.Spun(wirelay::SpinUntil([&] { return m_bWorkPending.load(std::memory_order_acquire); }));
    {
      std::unique_lock<std::mutex> lock(m_WorkLock);
      m_bSendSleeping = true;
      m_WorkCond.wait(lock, [&] { return m_bQuitSend || m_Work.First() != nullptr; });
      m_bSendSleeping = false;
      if (m_bQuitSend) return;
    }
    streaming = gate.Arrived();
    // As many connections as one system call carries: a record relayed to
    // many subscribers leaves in a few calls instead of one per subscriber.
    while (out.nItems < Outgoing::kMaxItems) {
      CZqNetwork_U_Socket* s;
      {
        std::lock_guard<std::mutex> lock(m_WorkLock);
        CZqNetwork_U_OS_Notify* node = m_Work.First();
        if (node == nullptr) break;
        s = node->m_pSocket;
      }
      if (out.Holds(s)) break;  // its turn again: send what is gathered first
      Transmit(s, out, true);
    }
    Flush(out);
  }
}

// --- timer thread -----------------------------------------------------------

void CZqNetwork_U::TimerDue(uint64_t dueUs) {
  uint64_t cur = m_nTimerDueUs.load(std::memory_order_acquire);
  while (dueUs < cur) {
    if (m_nTimerDueUs.compare_exchange_weak(cur, dueUs, std::memory_order_acq_rel)) {
      // Earlier than the timer thread means to wake: tell it. Taking the
      // lock first makes sure it is either still to check the deadline or
      // already waiting for the notice.
      { std::lock_guard<std::mutex> lock(m_TimerLock); }
      m_TimerCond.notify_one();
      return;
    }
  }
}

void CZqNetwork_U::Thread_Process() {
  pthread_setname_np(pthread_self(), "wirelay-timer");
  CZqKernel_FPSEx pacer;
  bool pacing = false;
  uint64_t lastUs = wirelay::NowUs();
  std::vector<CZqNetwork_U_Socket*> open;
  while (!m_bStopTimer.load()) {
    double dt;
    const uint64_t previousUs = lastUs;
    if (!Prompt()) {
      // The plain timing: a pass every 0.2 s that charges its period to
      // every waiting datagram.
      if (!pacing) {
        pacer.SetDelay(kPlainPassSeconds);
        pacing = true;
      }
      dt = pacer.Delay();
      lastUs = wirelay::NowUs();
    } else {
      // The prompt timing: a pass when the earliest deadline of any
      // connection is due (passes at least kPromptMinPassUs apart), and at
      // least every kPromptIdlePassUs for connect retries, keep-alives and
      // silence. Sending wakes the thread when it sets an earlier deadline.
      pacing = false;
      auto wakeAt = [&] {
        const uint64_t due =
            std::min(m_nTimerDueUs.load(std::memory_order_acquire), lastUs + kPromptIdlePassUs);
        return std::max(due, lastUs + kPromptMinPassUs);
      };
      std::unique_lock<std::mutex> lock(m_TimerLock);
      for (;;) {
        const uint64_t target = wakeAt();
        const auto at = std::chrono::steady_clock::time_point(std::chrono::microseconds(target));
        const bool earlier =
            m_TimerCond.wait_until(lock, at, [&] { return m_bStopTimer.load() || wakeAt() < target; });
        if (!earlier || m_bStopTimer.load() || wirelay::NowUs() >= wakeAt()) break;
      }
      const uint64_t now = wirelay::NowUs();
      dt = static_cast<double>(now - lastUs) / 1e6;
      lastUs = now;
      m_nTimerDueUs.store(UINT64_MAX, std::memory_order_release);
    }
    if (m_bStopTimer.load()) break;
    open.clear();
    {
      std::shared_lock<std::shared_mutex> lock(m_TableLock);
      for (CZqNetwork_U_Socket* s = m_Open.First(); s != nullptr; s = s->Next()) {
        s->AddRef();
        open.push_back(s);
      }
    }
    for (CZqNetwork_U_Socket* s : open) {
      // A connection made since the previous pass is charged only its own
      // time: after the whole process stood still (stopped, swapped out), a
      // connection accepted on waking has neither been silent nor waited.
      double own = dt;
      if (s->m_nOpenedUs > previousUs)
        own = std::min(dt, static_cast<double>(lastUs - std::min(lastUs, s->m_nOpenedUs)) / 1e6);
      switch (s->State()) {
        case CZqNetwork_U_Socket::STATE_CLOSED: {
          bool listed;
          {
            std::shared_lock<std::shared_mutex> lock(m_TableLock);
            listed = s->Owner() == &m_Open;
          }
          if (listed) {
            PopSocket(s);
            s->Release();  // the table's reference; the user's goes with Close
          }
          break;
        }
        case CZqNetwork_U_Socket::STATE_CONNECTING:
          s->OnTimer_Connecting(own);
          break;
        default:
          s->OnTimer_Established(own);
          if (Prompt()) TimerDue(s->TimerDueUs());
          break;
      }
      s->Release();
    }
  }
}

// --- receive thread ---------------------------------------------------------

void CZqNetwork_U::Accept(const CZqNetwork_U_Dg* dg, const sockaddr_in& from, uint32_t id) {
  if (m_nListen.load() == 0) return;
  const uint32_t state = IDType(id) == IDTYPE_AUTO ? CZqNetwork_U_Socket::STATE_ESTABLISHED
                                                   : CZqNetwork_U_Socket::STATE_CONNECTING;
  (void)CZqKernel_Memory::Instance();
  auto* s = new (std::nothrow) CZqNetwork_U_Socket(this, from, id, state);
  if (s == nullptr) return;
  s->SetRData(dg->Payload(), dg->PayloadLen());
  s->m_Flux.Drain(0, dg->Window());
  s->m_nChallenge = RandomWord();
  if (s->m_nChallenge == 0) s->m_nChallenge = 1;
  s->AddRef();  // the reference Accepts hands to the user
  PushSocket(s);
  s->SendWindow();
  if (!m_AcceptQ.Push(s)) Close(s);
}

void CZqNetwork_U::AnswerUnknown(const sockaddr_in& from, uint32_t id) {
  // Only a listening endpoint answers (a server that restarted tells its
  // old peers at once instead of leaving them to their silence), and only
  // so many a second: the answer is never larger than what it answers.
  if (m_nListen.load() == 0) return;
  const uint64_t now = wirelay::NowUs();
  if (now - m_nUnknownRefillUs >= 1'000'000) {
    m_nUnknownRefillUs = now;
    m_nUnknownAnswers = 0;
  }
  if (m_nUnknownAnswers >= kUnknownAnswersPerSecond) return;
  ++m_nUnknownAnswers;
  const uint32_t words[4] = {id, 0, CZqNetwork_U_Dg::kCloseWord, CZqNetwork_U_Dg::kUnknownConnection};
  m_Sock.SendTo(words, sizeof words, from);
}

// What the receive thread owes its peers after one receive batch: the acks
// built during the batch (20 bytes each, with their connection and address,
// each holding a reference), the connections whose in-order data is to be
// handed to Recv (and acknowledged when still owed), and those whose
// acknowledgements opened their windows.
struct CZqNetwork_U::Acks {
  std::vector<char> bytes;
  std::vector<sockaddr_in> to;
  std::vector<CZqNetwork_U_Socket*> by;
  std::vector<CZqNetwork_U_Socket*> owed;
  std::vector<CZqNetwork_U_Socket*> opened;
  std::vector<net::UdpSocket::SendItem> items;

  // Room for one more ack of `s` (which gains a reference for it).
  char* Add(CZqNetwork_U_Socket* s) {
    const size_t at = bytes.size();
    bytes.resize(at + CZqNetwork_U_Dg::kAckLen);
    to.push_back(s->RemoteAddr());
    s->AddRef();
    by.push_back(s);
    return bytes.data() + at;
  }
};

void CZqNetwork_U::Dispatch(CZqNetwork_U_Dg*& dg, const sockaddr_in& from, Acks& acks) {
  const uint32_t id = SwapID(dg->Word(0));
  const uint32_t type = dg->Type();
  if (type > CZqNetwork_U_Dg::TYPE_WINDOW) return;
  if (type == CZqNetwork_U_Dg::TYPE_ACK && dg->m_nLen < CZqNetwork_U_Dg::kAckLen) return;
  CZqNetwork_U_Socket* s = QuerySocket(&from, id);
  if (s == nullptr) {
    if (type == CZqNetwork_U_Dg::TYPE_CONNECT)
      Accept(dg, from, id);
    else if (type != CZqNetwork_U_Dg::TYPE_CLOSE)
      AnswerUnknown(from, id);
    return;
  }
  if (IDType(id) == IDTYPE_FIXED) {
    const sockaddr_in cur = s->RemoteAddr();
    if (!SameAddr(cur, from)) {
      // A fixed-id connection follows its peer to a new address, but only
      // for a datagram that fits the connection's own numbering.
      if (!s->InWindow(dg)) {
        s->Release();
        return;
      }
      s->MoveTo(from);
    }
  }
  const uint32_t state = s->State();
  switch (type) {
    case CZqNetwork_U_Dg::TYPE_CONNECT:
      if (state == CZqNetwork_U_Socket::STATE_CONNECTING) {
        s->SetRData(dg->Payload(), dg->PayloadLen());
        s->m_Flux.Drain(0, dg->Window());
        s->NotifyOS();
        s->OnAlive();
      }
      if (state != CZqNetwork_U_Socket::STATE_CLOSED) s->SendWindow();
      break;
    case CZqNetwork_U_Dg::TYPE_CLOSE:
      // A peer that does not know the connection says so; while connecting,
      // that is only the connect not having arrived before the data.
      if (state != CZqNetwork_U_Socket::STATE_CONNECTING ||
          dg->Word(12) != CZqNetwork_U_Dg::kUnknownConnection)
        s->SetState(CZqNetwork_U_Socket::STATE_CLOSED);
      break;
    case CZqNetwork_U_Dg::TYPE_DATA:
      if (state != CZqNetwork_U_Socket::STATE_CLOSED) {
        s->OnAlive();
        char ack[CZqNetwork_U_Dg::kAckLen];
        CZqNetwork_U_Dg* kept = dg;
        dg = nullptr;  // OnSEQ keeps or frees it
        const int copies = s->OnSEQ(kept, ack);
        if (!s->m_bAckOwed) {
          // Delivered (and acknowledged if still owed) at the end of the batch.
          s->m_bAckOwed = true;
          s->AddRef();
          acks.owed.push_back(s);
        }
        for (int i = 0; i < copies; ++i) std::memcpy(acks.Add(s), ack, sizeof ack);
      }
      break;
    case CZqNetwork_U_Dg::TYPE_ACK:
    case CZqNetwork_U_Dg::TYPE_WINDOW:
      if (state != CZqNetwork_U_Socket::STATE_CLOSED) {
        s->OnAlive();
        s->OnProofWord(dg->Word(12));
        s->OnACK(dg, false);
        if (type == CZqNetwork_U_Dg::TYPE_WINDOW) s->m_Flux.Drain(0, dg->Window());
        // What the acknowledgements opened goes out once per received batch,
        // in as few system calls as the windows allow.
        if (acks.opened.empty() || acks.opened.back() != s) {
          s->AddRef();
          acks.opened.push_back(s);
        }
      }
      break;
    default:
      break;
  }
  s->Release();
}

void CZqNetwork_U::Thread_IS() {
  pthread_setname_np(pthread_self(), "wirelay-recv");
  CZqNetwork_U_Dg* dgs[kRecvBatch] = {};
  net::UdpSocket::RecvSlot slots[kRecvBatch];
  Acks acks;
  wirelay::SpinGate gate;
  bool polling = false;
  acks.bytes.reserve(2 * kRecvBatch * CZqNetwork_U_Dg::kAckLen);
  while (!m_bStopRecv.load(std::memory_order_relaxed)) {
    int ready = 0;
    for (int i = 0; i < kRecvBatch; ++i) {
      if (dgs[i] == nullptr) dgs[i] = NewDg();
      if (dgs[i] == nullptr) break;  // short of memory: receive fewer this time
      slots[i].buf = dgs[i]->m_Buf;
      slots[i].cap = CZqNetwork_U_Dg::kMaxLen;
      ++ready;
    }
    if (ready == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // While traffic flows, poll for a little while before sleeping in the
    // system: a wake-up costs more than the round trip of a loopback link.
    // Each poll is a system call, so only while datagrams keep coming.
    int got = net::UdpSocket::kRecvRetry;
    if (polling) {
      wirelay::SpinUntil([&] {
        got = m_Sock.RecvBatch(slots, ready, false);
        return got != net::UdpSocket::kRecvRetry;
      });
      gate.Spun(got != net::UdpSocket::kRecvRetry);
    }
    if (got == net::UdpSocket::kRecvRetry) got = m_Sock.RecvBatch(slots, ready, true);
    if (got == net::UdpSocket::kRecvStopped) break;
    if (m_bStopRecv.load(std::memory_order_relaxed)) break;
    for (int i = 0; i < got; ++i) {
      // Oversized (truncated) or shorter than a header: not ours, dropped.
      if (slots[i].truncated || slots[i].len < CZqNetwork_U_Dg::kHeaderLen) continue;
      dgs[i]->m_nLen = slots[i].len;
      Dispatch(dgs[i], slots[i].from, acks);
    }
    polling = got > 0 && gate.Arrived();
    // Whatever arrived in this batch is acknowledged before the thread waits
    // again: a sender whose window allowed only one or two more datagrams
    // would otherwise wait for its retransmission timer.
    for (CZqNetwork_U_Socket* s : acks.owed) {
      s->m_bAckOwed = false;
      s->Deliver();
      if (s->m_nSinceAck > 0) s->BuildAck(acks.Add(s));
      s->Release();
    }
    acks.owed.clear();
    if (!acks.by.empty()) {
      acks.items.clear();
      const uint64_t toldUs = wirelay::NowUs();
      for (size_t i = 0; i < acks.by.size(); ++i) {
        char* ack = acks.bytes.data() + i * CZqNetwork_U_Dg::kAckLen;
        // The window as it is when the ack leaves, not when it was built: the
        // application may have taken data out meanwhile.
        acks.by[i]->RefreshAck(ack);
        acks.by[i]->m_nToldUs.store(toldUs, std::memory_order_relaxed);
        acks.items.push_back({ack, CZqNetwork_U_Dg::kAckLen, &acks.to[i]});
      }
      m_Sock.SendBatch(acks.items.data(), static_cast<int>(acks.items.size()));
      for (size_t i = 0; i < acks.by.size(); ++i) {
        CZqNetwork_U_Socket* s = acks.by[i];
        uint32_t told;
        std::memcpy(&told, acks.bytes.data() + i * CZqNetwork_U_Dg::kAckLen + 8, 4);
        // An ack that said "no room" may have left after the application
        // made room and said so: it would then have the last word, and the
        // peer would wait for a keep-alive. Say it again, after it (once
        // per connection and batch).
        const bool lastOfItsConnection = i + 1 == acks.by.size() || acks.by[i + 1] != s;
        if (lastOfItsConnection &&
            (told & CZqNetwork_U_Dg::kWindowMask) < CZqNetwork_U_Socket::kStallWindow &&
            s->FreeWindowNow() >= CZqNetwork_U_Socket::kStallWindow)
          s->SendWindow();
        s->Release();
      }
      acks.bytes.clear();
      acks.to.clear();
      acks.by.clear();
    }
    for (CZqNetwork_U_Socket* s : acks.opened) {
      s->NotifyOS();
      s->Release();
    }
    acks.opened.clear();
  }
  for (CZqNetwork_U_Dg*& dg : dgs) {
    delete dg;
    dg = nullptr;
  }
}

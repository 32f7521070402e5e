#include "transport/CZqNetwork_U_Socket.h"

#include <algorithm>
#include <cstdlib>

#include "kernel/CZqKernel_Memory.h"
#include "sys/Tick.h"
#include "transport/CZqNetwork_U.h"
#include "transport/CZqNetwork_U_Burst.h"
#include "transport/DatagramPool.h"
#include "transport/Silence.h"
#include "transport/SpinWait.h"

namespace {

inline int32_t Diff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

inline uint64_t Pack(const sockaddr_in& a) {
  return (static_cast<uint64_t>(a.sin_addr.s_addr) << 16) | static_cast<uint64_t>(a.sin_port);
}

inline sockaddr_in Unpack(uint64_t v) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = static_cast<uint32_t>(v >> 16);
  a.sin_port = static_cast<uint16_t>(v & 0xffff);
  return a;
}

inline void Put(char* p, uint32_t off, uint32_t v) { std::memcpy(p + off, &v, 4); }

// Holds a reference for the length of a call.
struct RefGuard {
  explicit RefGuard(CZqNetwork_U_Socket* s) : m_s(s) { s->AddRef(); }
  ~RefGuard() { m_s->Release(); }
  CZqNetwork_U_Socket* m_s;
};

}  // namespace

uint32_t wirelay::SilenceMsFrom(const char* value) {
  if (value == nullptr || *value < '0' || *value > '9') return kSilenceMs;
  char* end = nullptr;
  const unsigned long ms = std::strtoul(value, &end, 10);
  if (*end != 0 || ms < 100 || ms > kSilenceMs) return kSilenceMs;
  return static_cast<uint32_t>(ms);
}

uint32_t wirelay::SilenceMs() {
  static const uint32_t ms = SilenceMsFrom(std::getenv("WIRELAY_SILENCE_MS"));
  return ms;
}

// --- datagram allocation --------------------------------------------------

// Datagrams come and go by the hundred thousand a second on a relay: their
// blocks are kept and reused (DatagramPool.h).
void* CZqNetwork_U_Dg::operator new(std::size_t size) {
  (void)CZqKernel_Memory::Instance();
  void* p = wirelay::DatagramPool::Take(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void CZqNetwork_U_Dg::operator delete(void* p, std::size_t size) noexcept {
  (void)CZqKernel_Memory::Instance();
  wirelay::DatagramPool::Give(p, size);
}

CZqNetwork_U_Dg* NewDg() {
  try {
    // Default-initialised: the members get their initial values and the
    // wire bytes are left for their writer (the sender's payload, the
    // receive call). With "()" the whole block would be cleared first, a
    // kilobyte per datagram on a relay's fan-out.
    return new CZqNetwork_U_Dg;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// --- life cycle -------------------------------------------------------------

CZqNetwork_U_Socket::CZqNetwork_U_Socket(CZqNetwork_U* net, const sockaddr_in& remote, uint32_t id,
                                         uint32_t state)
    : m_pNet(net),
      m_nID(id),
      m_nOpenedUs(wirelay::NowUs()),
      m_nState(state),
      m_RAddr(remote),
      m_nRemote(Pack(remote)) {}

CZqNetwork_U_Socket::~CZqNetwork_U_Socket() {
  while (CZqNetwork_U_Dg* dg = m_SendQueue.First()) {
    m_SendQueue.Remove(dg);
    delete dg;
  }
  while (CZqNetwork_U_Dg* dg = m_Unacked.First()) {
    m_Unacked.Remove(dg);
    delete dg;
  }
  if (m_Ahead) {
    for (uint32_t i = 0; i < kAheadSlots; ++i) delete m_Ahead[i];
  }
  for (CZqNetwork_U_Dg* dg : m_Staged) delete dg;
  CZqNetwork_U_Dg** dgs = nullptr;
  // Both sides of the hand-off: what Recv never took.
  for (int side = 0; side < 2; ++side) {
    uint32_t n = m_Recv.Swap(dgs);
    for (uint32_t i = 0; i < n; ++i) delete dgs[i];
  }
}

void CZqNetwork_U_Socket::Release() {
  if (m_nRef.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    (void)CZqKernel_Memory::Instance();
    delete this;
  }
}

void CZqNetwork_U_Socket::SetState(uint32_t state) {
  m_nState.store(state, std::memory_order_release);
  if (state == STATE_CLOSED) {
    m_Flux.SetClosed();
    m_Recv.SetClosed();
  }
  std::lock_guard<std::mutex> lock(m_ConnLock);
  m_ConnCond.notify_all();
}

void CZqNetwork_U_Socket::OnAlive() {
  uint32_t expected = STATE_CONNECTING;
  if (m_nState.load(std::memory_order_relaxed) == STATE_CONNECTING &&
      m_nState.compare_exchange_strong(expected, STATE_ESTABLISHED)) {
    std::lock_guard<std::mutex> lock(m_ConnLock);
    m_ConnCond.notify_all();
  }
  m_nSilence.store(0, std::memory_order_relaxed);
}

void CZqNetwork_U_Socket::WaitConnected() {
  std::unique_lock<std::mutex> lock(m_ConnLock);
  m_ConnCond.wait(lock, [&] { return State() != STATE_CONNECTING; });
}

void CZqNetwork_U_Socket::SetRData(const char* data, uint32_t len) {
  if (len > 0 && m_RData.Reserve(len)) {
    std::memcpy(m_RData.Data(), data, len);
    m_nRDataLen = len;
  } else {
    m_nRDataLen = 0;
  }
}

void CZqNetwork_U_Socket::MoveTo(const sockaddr_in& from) {
  std::lock_guard<std::mutex> lock(m_AddrLock);
  m_RAddr.sin_addr = from.sin_addr;
  m_RAddr.sin_port = from.sin_port;
  m_nRemote.store(Pack(from), std::memory_order_release);
}

uint32_t CZqNetwork_U_Socket::FreeWindowNow() const {
  const uint32_t held = m_nHeld.load(std::memory_order_relaxed);
  // Never more than the limit and never into the type bits.
  uint32_t w = held >= m_nWndLimit ? 0 : ((m_nWndLimit - held) & CZqNetwork_U_Dg::kWindowMask);
  if (m_pNet->Prompt()) {
    // Data held behind a hole is not the application's to take yet, and a
    // window that counted it would stop the sender just when it has holes
    // to repair: the window is what the application has not taken of the
    // data in order, and no more than keeps everything held within twice
    // the limit (what OnSEQ accepts).
    const uint32_t ahead = std::min(m_nAheadBytes.load(std::memory_order_relaxed), held);
    const uint32_t inOrder = held - ahead;
    const uint32_t byOrder = inOrder >= m_nWndLimit ? 0 : m_nWndLimit - inOrder;
    const uint32_t bound = 2 * m_nWndLimit;
    const uint32_t byBound = held >= bound ? 0 : bound - held;
    w = std::min(byOrder, byBound) & CZqNetwork_U_Dg::kWindowMask;
  }
  return w;
}

uint32_t CZqNetwork_U_Socket::FreeWindow() {
  const uint32_t w = FreeWindowNow();
  m_nLastAdvertised.store(w, std::memory_order_relaxed);
  return w;
}

bool CZqNetwork_U_Socket::InWindow(const CZqNetwork_U_Dg* dg) const {
  switch (dg->Type()) {
    case CZqNetwork_U_Dg::TYPE_CONNECT:
      return State() == STATE_CONNECTING;
    case CZqNetwork_U_Dg::TYPE_DATA: {
      int32_t d = Diff(dg->Word(4), m_nSeqExpect.load(std::memory_order_relaxed));
      return d >= -static_cast<int32_t>(kAheadSlots) && d < static_cast<int32_t>(kAheadSlots);
    }
    case CZqNetwork_U_Dg::TYPE_ACK:
    case CZqNetwork_U_Dg::TYPE_WINDOW: {
      uint32_t a = dg->Word(4);
      return Diff(a, m_nLastAck) >= 0 && Diff(a, m_nSeqSend.load(std::memory_order_relaxed)) <= 0;
    }
    default:
      return false;
  }
}

// --- small datagrams --------------------------------------------------------

void CZqNetwork_U_Socket::SendTo(CZqNetwork_U_Dg* dg) {
  dg->SetWord(0, m_nID);
  sockaddr_in to = Unpack(m_nRemote.load(std::memory_order_acquire));
  m_pNet->SendRaw(dg->m_Buf, dg->m_nLen, to);
}

void CZqNetwork_U_Socket::OnProofWord(uint32_t word) {
  if (m_nChallenge != 0) {
    if (word == m_nChallenge && !m_bProven.load(std::memory_order_relaxed))
      m_bProven.store(true, std::memory_order_release);
    return;
  }
  // A new challenge goes back at once: the accepting side holds the peer's
  // data until it has it.
  if (word != 0 && word != m_nEcho.load(std::memory_order_relaxed)) {
    m_nEcho.store(word, std::memory_order_relaxed);
    SendWindow();
  }
}

void CZqNetwork_U_Socket::SendWindow() {
  m_nToldUs.store(wirelay::NowUs(), std::memory_order_relaxed);
  SendKeepAlive();
}

void CZqNetwork_U_Socket::SendKeepAlive() {
  char b[16];
  Put(b, 0, m_nID);
  Put(b, 4, m_nSeqExpect.load(std::memory_order_relaxed));
  Put(b, 8, FreeWindowTold() | (CZqNetwork_U_Dg::TYPE_WINDOW << CZqNetwork_U_Dg::kTypeShift));
  Put(b, 12, ProofWord());
  m_pNet->SendRaw(b, sizeof(b), Unpack(m_nRemote.load(std::memory_order_acquire)));
}

bool CZqNetwork_U_Socket::KeepAliveNeedless(uint64_t nowUs) const {
  constexpr uint64_t kIntervalUs = 500000;
  const auto since = [nowUs](uint64_t at) { return at == 0 ? UINT64_MAX : nowUs - std::min(nowUs, at); };
  const auto within = [&](uint64_t at) { return since(at) < kIntervalUs; };
  if (since(m_nNarrowToldUs.load(std::memory_order_relaxed)) < 4 * kIntervalUs) return false;
  if (within(m_nToldUs.load(std::memory_order_relaxed))) return true;
  return m_nChallenge != 0 && PeerProven() && within(m_nDataSentUs.load(std::memory_order_relaxed));
}

void CZqNetwork_U_Socket::SendConnect() {
  char b[CZqNetwork_U_Dg::kMaxLen];
  Put(b, 0, m_nID);
  Put(b, 4, 0);
  Put(b, 8, FreeWindow());
  Put(b, 12, 0);
  if (m_nDataLen > 0) std::memcpy(b + 16, m_Data.Data(), m_nDataLen);
  m_pNet->SendRaw(b, 16 + m_nDataLen, Unpack(m_nRemote.load(std::memory_order_acquire)));
}

// --- sending ----------------------------------------------------------------

int CZqNetwork_U_Socket::Send(const char* data, uint32_t length, int wait) {
  RefGuard ref(this);
  if (length == 0 || data == nullptr) return State() != STATE_CLOSED ? 1 : 0;
  const uint32_t n = (length + CZqNetwork_U_Dg::kMaxPayload - 1) / CZqNetwork_U_Dg::kMaxPayload;
  const uint64_t wire64 = static_cast<uint64_t>(length) + 16ull * n;
  const uint32_t wire = wire64 > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(wire64);

  // Build the datagrams first, so that an allocation failure changes nothing.
  CZqKernel_List<CZqNetwork_U_Dg> list;
  const uint32_t tick = sys::TickCount32();
  uint32_t left = length;
  const char* p = data;
  for (uint32_t i = 0; i < n; ++i) {
    CZqNetwork_U_Dg* dg = NewDg();
    if (dg == nullptr) {
      while (CZqNetwork_U_Dg* d = list.First()) {
        list.Remove(d);
        delete d;
      }
      return 0;
    }
    uint32_t take = std::min(left, CZqNetwork_U_Dg::kMaxPayload);
    dg->SetWord(4, 0);
    dg->SetWord(8, CZqNetwork_U_Dg::kDataWord);
    dg->SetWord(12, i + 1 == n ? 1 : 0);
    std::memcpy(dg->Payload(), p, take);
    dg->m_nLen = CZqNetwork_U_Dg::kHeaderLen + take;
    dg->m_nTick = tick;
    p += take;
    left -= take;
    list.PushBack(dg);
  }

  CZqNetwork_U_Flux_Notify* rec = nullptr;
  m_Flux.Queue(wire, wait != 0, &rec);
  bool alone;
  {
    std::lock_guard<std::mutex> lock(m_SendLock);
    alone = m_SendQueue.First() == nullptr;
    m_SendQueue.Append(list);
  }
  // A sender that is about to wait for its data to drain cannot leave it to
  // the end of a burst. Outside one, a message that finds nothing queued
  // before it (a request, an answer, a paced record) leaves from this
  // thread at once: handing it to the send thread would cost a wake-up of
  // that thread per message, and on a machine whose processors doze that
  // costs more than the round trip itself. A backlog is the send thread's,
  // which sends it as the acknowledgements open the windows.
  if (State() != STATE_CLOSED && (rec != nullptr || !CZqNetwork_U_Burst::Defer(this))) {
    if (alone)
      m_pNet->TransmitHere(this);
    else
      NotifyOS(true);
  }
  if (rec != nullptr) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m_Flux.m_Lock);
        if (m_Flux.m_nClosed) break;
      }
      if (m_Flux.WaitDrained(rec, 1000)) break;
    }
  }
  return State() != STATE_CLOSED ? 1 : 0;
}

bool CZqNetwork_U_Socket::Acknowledged() {
  {
    std::lock_guard<std::mutex> lock(m_SendLock);
    if (m_SendQueue.Count() != 0) return false;
  }
  std::lock_guard<std::mutex> lock(m_UnackLock);
  return m_Unacked.Count() == 0;
}

bool CZqNetwork_U_Socket::ReadyToSend() {
  std::lock_guard<std::mutex> lock(m_SendLock);
  CZqNetwork_U_Dg* first = m_SendQueue.First();
  if (first == nullptr) return false;
  std::lock_guard<std::mutex> flux(m_Flux.m_Lock);
  const uint64_t wnd = std::min(m_Flux.m_nPeerWnd, m_Flux.m_nCwnd);
  return wnd >= static_cast<uint64_t>(m_Flux.m_nInFlight) + first->m_nLen;
}

void CZqNetwork_U_Socket::NotifyOS(bool now) {
  if (State() == STATE_CLOSED) return;  // nothing more goes out, and the endpoint may be gone
  if (!now && CZqNetwork_U_Burst::Defer(this)) return;
  // The work-list lock is taken inside m_SendLock: a datagram queued after
  // the check below is offered by its own Send.
  std::lock_guard<std::mutex> lock(m_SendLock);
  CZqNetwork_U_Dg* first = m_SendQueue.First();
  if (first == nullptr) return;
  bool fits;
  {
    std::lock_guard<std::mutex> flux(m_Flux.m_Lock);
    uint64_t wnd = std::min(m_Flux.m_nPeerWnd, m_Flux.m_nCwnd);
    fits = wnd >= static_cast<uint64_t>(m_Flux.m_nInFlight) + first->m_nLen;
  }
  if (fits) m_pNet->Offer(this);
}

// --- receiving (receive thread) --------------------------------------------

void CZqNetwork_U_Socket::Deliver() {
  for (CZqNetwork_U_Dg* dg : m_Staged) {
    if (!m_Recv.Push(dg)) {
      // Out of memory: the datagram is lost to the reader; the connection
      // cannot go on in order, so it ends.
      delete dg;
      SetState(STATE_CLOSED);
    }
  }
  m_Staged.clear();
}

int CZqNetwork_U_Socket::OnSEQ(CZqNetwork_U_Dg* dg, char* ack) {
  const uint32_t s = dg->Word(4);
  const bool endsMessage = dg->Last() == 1;
  uint32_t e = m_nSeqExpect.load(std::memory_order_relaxed);
  const int32_t d = Diff(s, e);
  const uint32_t len = dg->m_nLen;
  bool ackNow = false;
  int copies = 1;
  uint32_t selective = s;
  // What this side holds is bounded: a window datagram that overtook an ack
  // may let the sender overshoot the window a little, so twice the window
  // is allowed in; beyond that (or too far ahead) data is refused, and it is
  // then not acknowledged selectively, so that the sender sends it again.
  // The datagram that the data held behind a hole waits for has a window's
  // room more: were it refused because that data fills the bound, the hole
  // could never close.
  const uint64_t bound = (d == 0 ? 3ull : 2ull) * m_nWndLimit;
  const bool fits = static_cast<uint64_t>(m_nHeld.load(std::memory_order_relaxed)) + len <= bound;
  if (d < 0) {
    delete dg;  // a duplicate of what was delivered
    ackNow = true;
    for (int i = 0; i < kHoleRing; ++i) {
      if (m_bHoleValid[i] && m_nHoles[i] == s) {
        // The sender resent a hole that the path only delayed.
        m_bHoleValid[i] = false;
        m_nHoleQuiet = kHoleQuietFor;
      }
    }
  } else if (!fits || d >= static_cast<int32_t>(kAheadSlots)) {
    delete dg;
    selective = e - 1;  // already acknowledged: names nothing outstanding
    ackNow = true;
  } else if (d == 0) {
    m_nHeld.fetch_add(len, std::memory_order_relaxed);
    m_Staged.push_back(dg);
    ++e;
    uint32_t released = 0;
    while (m_nAheadCount > 0) {
      CZqNetwork_U_Dg*& slot = m_Ahead[e % kAheadSlots];
      if (slot == nullptr) break;
      released += slot->m_nLen;
      m_Staged.push_back(slot);
      slot = nullptr;
      --m_nAheadCount;
      ++e;
      ackNow = true;
    }
    if (released > 0) m_nAheadBytes.fetch_sub(released, std::memory_order_relaxed);
    m_nSeqExpect.store(e, std::memory_order_release);
    if (Diff(e - 1, m_nHighest) > 0) m_nHighest = e - 1;
  } else {
    if (!m_Ahead) {
      m_Ahead.reset(new (std::nothrow) CZqNetwork_U_Dg*[kAheadSlots]());
    }
    CZqNetwork_U_Dg** slot = m_Ahead ? &m_Ahead[s % kAheadSlots] : nullptr;
    if (slot == nullptr) {
      delete dg;
      selective = e - 1;
    } else if (*slot != nullptr) {
      delete dg;  // held already
    } else {
      m_nHeld.fetch_add(len, std::memory_order_relaxed);
      m_nAheadBytes.fetch_add(len, std::memory_order_relaxed);
      *slot = dg;
      ++m_nAheadCount;
      // A gap after everything received so far is a new hole: said at once
      // and several times over, so that the sender hears of it even with
      // an ack lost, and a plain-timing sender reaches its fourth duplicate.
      if (Diff(s, m_nHighest) > 1 && m_pNet->Prompt()) {
        if (m_nHoleQuiet > 0) {
          --m_nHoleQuiet;
        } else {
          copies = kHoleAcks;
          m_nHoles[m_nHoleNext] = m_nHighest + 1;  // the first datagram missing
          m_bHoleValid[m_nHoleNext] = true;
          m_nHoleNext = (m_nHoleNext + 1) % kHoleRing;
        }
      }
      if (Diff(s, m_nHighest) > 0) m_nHighest = s;
    }
    ackNow = true;
  }
  m_nLastSeen = selective;
  ++m_nSinceAck;
  // In-order data that reveals nothing is acknowledged every third
  // datagram, and under the prompt timing only where one of the sender's
  // messages ends, or at the end of the receive batch: all of these leave
  // together at the batch's end, so a message read in one batch (a relay's
  // five datagrams of a video record) costs its sender one ack to read
  // instead of two. A backlog of several messages read at once still gets
  // an ack for each, from which the sender learns how late this side was
  // for the oldest of them.
  if (!ackNow && (m_nSinceAck < 3 || (m_pNet->Prompt() && !endsMessage))) return 0;
  BuildAck(ack);
  return copies;
}

void CZqNetwork_U_Socket::BuildAck(char* ack) {
  m_nSinceAck = 0;
  Put(ack, 0, m_nID);
  Put(ack, 4, m_nSeqExpect.load(std::memory_order_relaxed));
  Put(ack, 8, FreeWindow() | (CZqNetwork_U_Dg::TYPE_ACK << CZqNetwork_U_Dg::kTypeShift));
  Put(ack, 12, ProofWord());
  Put(ack, 16, m_nLastSeen);
}

void CZqNetwork_U_Socket::OnACK(const CZqNetwork_U_Dg* dg, bool notify) {
  if (m_pNet->Prompt()) {
    OnAckPrompt(dg, notify);
    return;
  }
  const uint32_t a = dg->Word(4);
  const uint32_t L = m_nLastAck;
  const uint32_t N = m_nSeqSend.load(std::memory_order_acquire);
  if (Diff(a, L) < 0 || Diff(a, N) > 0 || (a == L && a == N)) return;
  const bool isAck = dg->Type() == CZqNetwork_U_Dg::TYPE_ACK && dg->m_nLen >= CZqNetwork_U_Dg::kAckLen;
  const uint32_t sel = isAck ? dg->Word(16) : 0;
  uint32_t ackedBytes = 0;
  uint32_t grown = 0;
  CZqKernel_List<CZqNetwork_U_Dg> freed;  // freed after the lock
  {
    std::lock_guard<std::mutex> lock(m_UnackLock);
    if (isAck) {
      if (a == L) {
        if (++m_nDupAck == 4) {
          if (CZqNetwork_U_Dg* first = m_Unacked.First()) {
            first->m_nRetry = 0;
            first->m_dTimer = 0.0;
            SendTo(first);
          }
          std::lock_guard<std::mutex> flux(m_Flux.m_Lock);
          uint32_t half = std::max(m_Flux.m_nInFlight / 2, CZqNetwork_U_Flux::kMinCwnd);
          m_Flux.m_nCwnd = half;
          m_Flux.m_nSSThresh = half;
        }
      } else {
        m_nLastAck = a;
        m_nAckedInAcks = a;
        m_nDupAck = 0;
        CZqNetwork_U_Dg* first = m_Unacked.First();
        if (first != nullptr && first->m_nTick != 0 && first->m_nRetry == 0) {
          uint32_t r = sys::TickCount32() - first->m_nTick;
          if (r < 10000) {
            if (m_nSRTT == 0) {
              m_nSRTT = r;
              m_nRTTVar = r / 2;
            } else {
              uint32_t dev = r > m_nSRTT ? r - m_nSRTT : m_nSRTT - r;
              m_nRTTVar = static_cast<uint32_t>((dev + 3.0 * m_nRTTVar) * 0.25);
              m_nSRTT = (r + 7 * m_nSRTT) / 8;
            }
            m_nRTO = std::clamp(m_nSRTT + 4 * m_nRTTVar, 200u, 5000u);
          }
        }
      }
    }
    CZqNetwork_U_Dg* dgp = m_Unacked.First();
    while (dgp != nullptr) {
      CZqNetwork_U_Dg* next = dgp->Next();
      const uint32_t sq = dgp->Word(4);
      if (Diff(sq, a) < 0) {
        ackedBytes += dgp->m_nLen;
        ++grown;
      } else if (isAck && sq == sel) {
        ackedBytes += dgp->m_nLen;
        next = nullptr;  // the walk ends at the selectively acknowledged one
      } else if (!isAck || Diff(sq, sel) > 0) {
        break;
      } else {
        dgp = next;
        continue;
      }
      freed.PushBack(dgp);  // unlinks it from the unacknowledged list
      dgp = next;
    }
    // The windows that matter never exceed the peer's 29-bit window.
    if (grown > 0) m_Flux.Grow(grown, CZqNetwork_U_Dg::kWindowMask);
  }
  while (CZqNetwork_U_Dg* d = freed.First()) {
    freed.Remove(d);
    delete d;
  }
  m_Flux.Drain(ackedBytes, dg->Window());
  if (notify) NotifyOS();
}

void CZqNetwork_U_Socket::OnWnd(const CZqNetwork_U_Dg* dg) {
  m_Flux.Drain(0, dg->Window());
  NotifyOS();
}

// --- timer thread -----------------------------------------------------------

void CZqNetwork_U_Socket::OnTimer_Connecting(double dt) {
  m_dConnTimer += dt;
  if (m_dConnTimer < 1.0) return;
  m_dConnTimer = 0.0;
  if (++m_nConnRetry >= 10) {
    SetState(STATE_CLOSED);
    return;
  }
  SendConnect();
}

void CZqNetwork_U_Socket::OnTimer_Established(double dt) {
  const bool prompt = m_pNet->Prompt();
  if (prompt) {
    OnTimerPrompt();
  } else {
    std::lock_guard<std::mutex> lock(m_UnackLock);
    bool resent = false;
    const double rto = m_nRTO / 1000.0;
    for (CZqNetwork_U_Dg* dg = m_Unacked.First(); dg != nullptr; dg = dg->Next()) {
      dg->m_dTimer += dt;
      const uint32_t k = std::min(dg->m_nRetry, 3u);
      const double timeout = std::min(1.0, rto * static_cast<double>(1u << k));
      if (dg->m_dTimer >= timeout) {
        dg->m_dTimer -= timeout;
        ++dg->m_nRetry;
        SendTo(dg);
        resent = true;
      }
    }
    if (resent) {
      std::lock_guard<std::mutex> flux(m_Flux.m_Lock);
      m_Flux.m_nCwnd = CZqNetwork_U_Flux::kMinCwnd;
      m_Flux.m_nSSThresh = std::max(m_Flux.m_nInFlight / 2, CZqNetwork_U_Flux::kMinCwnd);
    }
  }
  // Milliseconds truncated, as the plain timing counts them; short passes
  // carry the fraction over, or silence would be counted short.
  const double ms = std::min(dt * 1000.0, 4.0e9) + (prompt ? m_dSilenceCarry : 0.0);
  const uint32_t add = static_cast<uint32_t>(ms);
  m_dSilenceCarry = prompt ? ms - add : 0.0;
  const uint32_t before = m_nSilence.fetch_add(add, std::memory_order_relaxed);
  if (before >= wirelay::SilenceMs()) {
    SetState(STATE_CLOSED);
    return;
  }
  m_dKeepAlive += dt;
  if (m_dKeepAlive >= 0.5) {
    m_dKeepAlive -= 0.5;
    if (m_dKeepAlive >= 0.5) m_dKeepAlive = 0.0;  // after a long stall, one keep-alive is enough
    // While traffic flows a keep-alive only costs both ends a wake-up.
    if (!KeepAliveNeedless(wirelay::NowUs())) SendKeepAlive();
  }
}

// --- Recv -----------------------------------------------------------------

int CZqNetwork_U_Socket::Recv(CZqNetwork_U_Stuff* batch, int wait) { return recv(batch, wait ? -1 : 0); }

int CZqNetwork_U_Socket::Recv(CZqNetwork_U_Stuff* batch, std::chrono::milliseconds timeout) {
  return recv(batch, static_cast<int32_t>(std::clamp<int64_t>(timeout.count(), 1, INT32_MAX)));
}

int CZqNetwork_U_Socket::recv(CZqNetwork_U_Stuff* batch, int32_t waitMs) {
  RefGuard ref(this);
  if (batch == nullptr) return State() != STATE_CLOSED ? 1 : 0;
  batch->Free();
  std::unique_lock<std::mutex> lock(m_RecvLock, std::defer_lock);
  if (waitMs != 0) {
    lock.lock();
    if (m_bRecvStreaming)
      m_RecvGate.Spun(wirelay::SpinUntil([&] { return m_Recv.HasData() || m_Recv.IsClosed(); },
                                         wirelay::kRecvSpinMicros));
    m_Recv.Wait(waitMs, true);
  } else if (!lock.try_lock()) {
    return 1;
  }
  CZqNetwork_U_Dg** dgs = nullptr;
  const uint32_t n = m_Recv.Swap(dgs);
  if (n > 0) m_bRecvStreaming = m_RecvGate.Arrived();
  uint32_t wire = 0;
  for (uint32_t i = 0; i < n; ++i) {
    wire += dgs[i]->m_nLen;
    batch->Push(dgs[i]);
  }
  m_nConsumed += batch->Bytes();
  bool update = false;
  if (m_nConsumed >= kWindowUpdateBytes) {
    m_nConsumed -= kWindowUpdateBytes;
    update = true;
  }
  lock.unlock();
  m_nHeld.fetch_sub(wire, std::memory_order_relaxed);
  // The window last told to the peer may have been too small for one more
  // datagram, and then the peer sends nothing more that would bring an
  // ack: tell it at once that there is room again, rather than at the next
  // keep-alive half a second later.
  if (wire > 0 && m_nLastAdvertised.load(std::memory_order_relaxed) < kStallWindow) update = true;
  if (update && State() != STATE_CLOSED) SendWindow();
  return State() != STATE_CLOSED ? 1 : 0;
}

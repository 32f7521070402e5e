#include "transport/CZqNetwork_U_Flux.h"

#include <algorithm>
#include <chrono>

void CZqNetwork_U_Flux::Drain(uint32_t bytes, uint32_t window) {
  bool woke = false;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_nQueued = m_nQueued >= bytes ? m_nQueued - bytes : 0;
    if (window != kKeepWindow) m_nPeerWnd = window;
    m_nInFlight = m_nInFlight >= bytes ? m_nInFlight - bytes : 0;
    if (bytes != 0) {
      for (auto& [tid, rec] : m_Blocked) {
        if (rec->m_nDrain == 0) continue;
        if (rec->m_nDrain <= bytes) {
          rec->m_nDrain = 0;
          rec->m_bSignalled = true;
          woke = true;
        } else {
          rec->m_nDrain -= bytes;
        }
      }
    }
  }
  if (woke) m_Cond.notify_all();
}

void CZqNetwork_U_Flux::SetClosed() {
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_nClosed = 1;
  }
  m_Cond.notify_all();
}

uint32_t CZqNetwork_U_Flux::Queue(uint32_t wireBytes, bool wait, CZqNetwork_U_Flux_Notify** rec) {
  std::lock_guard<std::mutex> lock(m_Lock);
  uint64_t q = static_cast<uint64_t>(m_nQueued) + wireBytes;
  m_nQueued = q > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(q);
  *rec = nullptr;
  if (!wait || m_nQueued <= m_nLimit) return 0;
  auto& slot = m_Blocked[std::this_thread::get_id()];
  if (!slot) slot = std::make_unique<CZqNetwork_U_Flux_Notify>();
  slot->m_nDrain = m_nQueued - m_nLimit;
  slot->m_bSignalled = false;
  *rec = slot.get();
  return slot->m_nDrain;
}

bool CZqNetwork_U_Flux::WaitDrained(CZqNetwork_U_Flux_Notify* rec, uint32_t ms) {
  std::unique_lock<std::mutex> lock(m_Lock);
  m_Cond.wait_for(lock, std::chrono::milliseconds(ms), [&] { return rec->m_bSignalled || m_nClosed != 0; });
  bool signalled = rec->m_bSignalled;
  rec->m_bSignalled = false;  // automatic reset
  return signalled;
}

void CZqNetwork_U_Flux::Grow(uint32_t datagrams, uint32_t most) {
  std::lock_guard<std::mutex> lock(m_Lock);
  for (uint32_t i = 0; i < datagrams; ++i) {
    if (m_nCwnd < m_nSSThresh)
      m_nCwnd += 1024;
    else
      m_nCwnd += std::max(1u, 1048576u / m_nCwnd);
  }
  m_nCwnd = std::min(m_nCwnd, most);
}

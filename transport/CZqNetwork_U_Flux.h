// Flow state of one connection: what the sender may still put on the wire
// (peer window, congestion window, bytes in flight) and how much the
// callers of Send have queued, with the threads that wait for it to drain.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

// One thread that blocked in Send on this connection: its wake-up and the
// bytes still to be acknowledged before it may go on.
class CZqNetwork_U_Flux_Notify {
 public:
  virtual ~CZqNetwork_U_Flux_Notify() = default;
  uint32_t m_nDrain = 0;
  bool m_bSignalled = false;  // auto-reset event, guarded by the flow lock
};

class CZqNetwork_U_Flux {
 public:
  static constexpr uint32_t kSendLimit = 0xffff;
  static constexpr uint32_t kInitialCwnd = 3072;
  static constexpr uint32_t kMinCwnd = 3072;
  static constexpr uint32_t kKeepWindow = 0xffffffff;

  virtual ~CZqNetwork_U_Flux() = default;

  // Takes `bytes` acknowledged wire bytes off the queued and in-flight
  // counts, stores the peer's window (unless kKeepWindow) and wakes every
  // blocked sender whose excess is now acknowledged.
  void Drain(uint32_t bytes, uint32_t window);
  // Marks the connection closed and wakes every blocked sender.
  void SetClosed();
  // Adds a message's wire bytes to the queue; returns the excess over the
  // send limit that the calling thread must see drained (0: none) and, when
  // there is one, registers the thread.
  uint32_t Queue(uint32_t wireBytes, bool wait, CZqNetwork_U_Flux_Notify** rec);
  // Waits up to `ms` for the record to be signalled; true when it was.
  bool WaitDrained(CZqNetwork_U_Flux_Notify* rec, uint32_t ms);
  // Grows the congestion window for `datagrams` acknowledged ones (1024
  // each in slow start, else 1048576 / window), to no more than `most`.
  void Grow(uint32_t datagrams, uint32_t most);

  std::mutex m_Lock;
  std::condition_variable m_Cond;
  uint32_t m_nClosed = 0;
  uint32_t m_nLimit = kSendLimit;
  uint32_t m_nQueued = 0;
  uint32_t m_nPeerWnd = 0;
  uint32_t m_nInFlight = 0;
  uint32_t m_nCwnd = kInitialCwnd;
  uint32_t m_nSSThresh = 0xffff;
  std::unordered_map<std::thread::id, std::unique_ptr<CZqNetwork_U_Flux_Notify>> m_Blocked;
};

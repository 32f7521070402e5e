// Double-buffered hand-off from any number of producer threads to one
// consumer. Producers Push into the writer side; the consumer Swap()s sides
// and reads its batch, which stays valid until its next Swap. The data and
// closed signals are manual-reset and share one condition, so a consumer can
// wait for either in one wait. The signals are set under the lock (so that a
// waiter never misses one) but read without it: a consumer that watches for
// data before it sleeps does not contend with its producers.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "kernel/CZqKernel_Vector.h"

template <typename T, int N = 0>
class CZqKernel_Double {
 public:
  enum WaitResult { kTimeout = 0, kData = 1, kClosed = 2 };

  CZqKernel_Double() = default;
  CZqKernel_Double(const CZqKernel_Double&) = delete;
  CZqKernel_Double& operator=(const CZqKernel_Double&) = delete;
  // Frees both sides' buffers; the elements themselves are the user's.
  virtual ~CZqKernel_Double() = default;

  // Appends to the writer side and signals data. False when the side cannot
  // grow (the value is not stored).
  bool Push(const T& value) {
    bool wake;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      uint8_t w = m_nWriter;
      if (m_nCount[w] == UINT32_MAX || !m_side[w].Reserve(m_nCount[w] + 1)) return false;
      m_side[w].Data()[m_nCount[w]++] = value;
      // Only the push that sets the data signal can wake a waiter.
      wake = !m_bData.load(std::memory_order_relaxed);
      m_bData.store(true, std::memory_order_release);
    }
    if (wake) m_cond.notify_all();
    return true;
  }

  // Resets the data signal, empties the old reader side, exchanges the sides
  // and returns the new reader side's elements (count 0 when nothing came).
  uint32_t Swap(T*& data) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bData.store(false, std::memory_order_relaxed);
    m_nCount[m_nReader] = 0;
    std::swap(m_nReader, m_nWriter);
    data = m_side[m_nReader].Data();
    return m_nCount[m_nReader];
  }

  // The producer side has ended (the owner says so); stays set until reset.
  void SetClosed() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bClosed.store(true, std::memory_order_release);
    }
    m_cond.notify_all();
  }
  void ResetClosed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClosed.store(false, std::memory_order_relaxed);
  }
  // Lock-free: a consumer may watch these in a loop.
  bool IsClosed() const { return m_bClosed.load(std::memory_order_acquire); }
  bool HasData() const { return m_bData.load(std::memory_order_acquire); }

  // Waits until data was pushed since the last Swap, or (when `orClosed`)
  // the closed signal is set. Data is reported before closed. A negative
  // timeout waits without limit.
  WaitResult Wait(int32_t timeoutMs, bool orClosed = true) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto ready = [&] {
      return m_bData.load(std::memory_order_relaxed) ||
             (orClosed && m_bClosed.load(std::memory_order_relaxed));
    };
    if (timeoutMs < 0)
      m_cond.wait(lock, ready);
    else if (!m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
      return kTimeout;
    return m_bData.load(std::memory_order_relaxed) ? kData : kClosed;
  }

 private:
  uint8_t m_nReader = 0;
  uint8_t m_nWriter = 1;
  CZqKernel_Vector<T, N> m_side[2];
  uint32_t m_nCount[2] = {0, 0};
  std::atomic<bool> m_bData{false};
  std::atomic<bool> m_bClosed{false};
  mutable std::mutex m_mutex;
  std::condition_variable m_cond;
};

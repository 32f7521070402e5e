// The sending half of a peer-to-peer file, once the receiver agreed: the
// head (42, state 0) with the file's 64-bit length, then chunks (42, state
// 1) of at most 130,000 bytes in order, on a thread of its own, over the
// direct connection. A cancel is seen before the next chunk; the
// connection is then closed, so that the receiver learns the transfer
// ended and keeps what arrived. After the last chunk the connection is
// closed 2,000 ms later (the receiver's last acknowledgements), or at once
// on a stop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "sys/WorkerThread.h"

class FileLink;

class PeerFileSend {
 public:
  static constexpr size_t kChunkBytes = 130'000;
  static constexpr std::chrono::milliseconds kCloseDelay{2000};

  enum class Result { Done, NotOpened, SendFailed, Cancelled, Stopped };

  class Events {
   public:
    virtual ~Events() = default;
    // The send thread's reports; the owner moves them to its window.
    virtual void PeerSendStarted(uint64_t /*total*/) {}
    virtual void PeerSendProgress(uint64_t /*sent*/, uint64_t /*total*/) {}
    virtual void PeerSendEnded(Result /*result*/) {}
  };

  struct Job {
    std::string path;      // UTF-8
    std::string wireName;  // GBK, < 100 bytes
    std::chrono::milliseconds closeDelay = kCloseDelay;
  };

  PeerFileSend(FileLink& peer, Events& events) : m_peer(peer), m_events(events) {}
  ~PeerFileSend() { Stop(); }
  PeerFileSend(const PeerFileSend&) = delete;
  PeerFileSend& operator=(const PeerFileSend&) = delete;

  bool Start(Job job);
  void Cancel() { m_cancel = true; }
  void Stop() { m_thread.Stop(); }
  bool Running() const { return m_running.load(); }

 private:
  Result run(sys::WorkerThread& self, const Job& job);

  FileLink& m_peer;
  Events& m_events;
  sys::WorkerThread m_thread;
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_running{false};
};

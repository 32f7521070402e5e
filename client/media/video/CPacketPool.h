// The engine's pool of packet buffers: steady reception reuses buffers and
// allocates nothing. Its lock guards the free list only and is always taken
// inside a queue's lock, never around one.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "client/media/video/MediaPacket.h"
#include "sys/Mutex.h"

class CPacketPool {
 public:
  using Packet = std::unique_ptr<MediaPacket>;

  // A free packet (or a new one) holding a copy of size bytes of data
  // followed by 64 zero bytes; the payload grows to size + 256 when it is too
  // small. Null when it cannot grow.
  Packet Take(const uint8_t* data, int size);
  // Clears the packet and keeps its payload for reuse.
  void GiveBack(Packet packet);
  // Frees every free packet.
  void Clear();
  size_t FreeCount() const;

 private:
  mutable sys::Mutex m_lock;
  std::vector<Packet> m_free GUARDED_BY(m_lock);
};

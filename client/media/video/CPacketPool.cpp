#include "client/media/video/CPacketPool.h"

#include <algorithm>
#include <cstring>

CPacketPool::Packet CPacketPool::Take(const uint8_t* data, int size) {
  Packet p;
  {
    sys::MutexLock g(m_lock);
    if (!m_free.empty()) {
      p = std::move(m_free.back());
      m_free.pop_back();
    }
  }
  if (!p) p = std::make_unique<MediaPacket>();
  if (data && size > 0) {
    if (p->capacity < size + MediaPacket::kPadding) {
      void* grown = av_realloc(p->data, size_t(size) + 256 + MediaPacket::kPadding);
      if (!grown) {
        GiveBack(std::move(p));
        return nullptr;
      }
      p->data = static_cast<uint8_t*>(grown);
      p->capacity = size + 256;
    }
    std::memcpy(p->data, data, size_t(size));
    std::memset(p->data + size, 0, MediaPacket::kPadding);
    p->size = size;
  }
  return p;
}

void CPacketPool::GiveBack(Packet packet) {
  if (!packet) return;
  packet->size = 0;
  packet->tag = 0;
  std::memset(packet->sender, 0, sizeof packet->sender);
  if (packet->data) std::memset(packet->data, 0, size_t(std::min(packet->capacity, 64)));
  sys::MutexLock g(m_lock);
  m_free.push_back(std::move(packet));
}

void CPacketPool::Clear() {
  std::vector<Packet> gone;
  sys::MutexLock g(m_lock);
  gone.swap(m_free);
}

size_t CPacketPool::FreeCount() const {
  sys::MutexLock g(m_lock);
  return m_free.size();
}

#include "client/media/video/CameraPicturePool.h"

std::shared_ptr<CameraPicturePool> CameraPicturePool::Make() {
  return std::shared_ptr<CameraPicturePool>(new CameraPicturePool());
}

std::shared_ptr<CameraPicture> CameraPicturePool::Take(size_t bytes) {
  std::unique_ptr<CameraPicture> picture;
  {
    sys::MutexLock g(m_lock);
    if (!m_free.empty()) {
      picture = std::move(m_free.back());
      m_free.pop_back();
    } else {
      ++m_made;
    }
  }
  if (!picture) picture = std::make_unique<CameraPicture>();
  picture->bgr.resize(bytes);
  // The deleter hands the buffer back under the pool's lock, which orders
  // the last holder's reads before the capture thread's next write.
  std::weak_ptr<CameraPicturePool> pool = weak_from_this();
  return std::shared_ptr<CameraPicture>(picture.release(), [pool](CameraPicture* p) {
    if (auto owner = pool.lock())
      owner->giveBack(p);
    else
      delete p;
  });
}

void CameraPicturePool::giveBack(CameraPicture* picture) {
  std::unique_ptr<CameraPicture> owned(picture);
  sys::MutexLock g(m_lock);
  if (m_free.size() < kKeptFree) m_free.push_back(std::move(owned));
}

uint64_t CameraPicturePool::Made() const {
  sys::MutexLock g(m_lock);
  return m_made;
}

#include "render/MemorySurface.h"

namespace render {

MemorySurface::MemorySurface(Size size, std::string title) : m_size(size), m_title(std::move(title)) {}

bool MemorySurface::IsAlive() const {
  std::lock_guard g(m_lock);
  return m_alive;
}
Size MemorySurface::GetSize() const {
  std::lock_guard g(m_lock);
  return m_size;
}
std::string MemorySurface::GetTitle() const {
  std::lock_guard g(m_lock);
  return m_title;
}
bool MemorySurface::PrefersOwnSize() const {
  std::lock_guard g(m_lock);
  return m_prefersOwnSize;
}
void MemorySurface::Recreate(int width, int height) {
  std::lock_guard g(m_lock);
  ++m_recreations;
  m_recreated = {width, height};
}
bool MemorySurface::Present(const uint8_t* bgrx, int width, int height) {
  std::lock_guard g(m_lock);
  if (!m_alive) return false;
  m_latest.width = width;
  m_latest.height = height;
  m_latest.bgrx.assign(bgrx, bgrx + size_t(width) * height * 4);
  if (m_keepAll) m_all.push_back(m_latest);
  ++m_frames;
  m_cond.notify_all();
  return true;
}
void MemorySurface::SetSize(Size size) {
  std::lock_guard g(m_lock);
  m_size = size;
}
void MemorySurface::SetAlive(bool alive) {
  std::lock_guard g(m_lock);
  m_alive = alive;
}
void MemorySurface::SetPrefersOwnSize(bool prefers) {
  std::lock_guard g(m_lock);
  m_prefersOwnSize = prefers;
}
void MemorySurface::KeepAll(bool keep) {
  std::lock_guard g(m_lock);
  m_keepAll = keep;
}
Picture MemorySurface::Latest() const {
  std::lock_guard g(m_lock);
  return m_latest;
}
std::vector<Picture> MemorySurface::All() const {
  std::lock_guard g(m_lock);
  return m_all;
}
int MemorySurface::Frames() const {
  std::lock_guard g(m_lock);
  return m_frames;
}
int MemorySurface::Recreations() const {
  std::lock_guard g(m_lock);
  return m_recreations;
}
Size MemorySurface::LastRecreated() const {
  std::lock_guard g(m_lock);
  return m_recreated;
}
bool MemorySurface::WaitFrames(int frames, std::chrono::milliseconds timeout) const {
  std::unique_lock g(m_lock);
  return m_cond.wait_for(g, timeout, [&] { return m_frames >= frames; });
}

}  // namespace render

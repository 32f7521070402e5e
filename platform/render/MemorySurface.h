// A surface without a window, for engines that run headless (tests,
// benchmarks): it keeps the latest picture (or every picture when asked),
// counts re-creations, and lets a caller wait for pictures with a deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "render/VideoSurface.h"

namespace render {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgrx;
};

class MemorySurface : public VideoSurface {
 public:
  explicit MemorySurface(Size size = {352, 288}, std::string title = {});

  bool IsAlive() const override;
  Size GetSize() const override;
  std::string GetTitle() const override;
  bool PrefersOwnSize() const override;
  void Recreate(int width, int height) override;
  bool Present(const uint8_t* bgrx, int width, int height) override;

  void SetSize(Size size);
  void SetAlive(bool alive);
  // Ask for pictures at this surface's size, as a window does.
  void SetPrefersOwnSize(bool prefers);
  // Keep every picture, not only the latest.
  void KeepAll(bool keep);

  Picture Latest() const;
  std::vector<Picture> All() const;
  int Frames() const;
  int Recreations() const;
  Size LastRecreated() const;
  // Waits until `frames` pictures have come; false at the deadline.
  bool WaitFrames(int frames, std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex m_lock;
  mutable std::condition_variable m_cond;
  Size m_size;
  std::string m_title;
  bool m_alive = true;
  bool m_keepAll = false;
  bool m_prefersOwnSize = false;
  Picture m_latest;
  std::vector<Picture> m_all;
  int m_frames = 0;
  int m_recreations = 0;
  Size m_recreated;
};

}  // namespace render

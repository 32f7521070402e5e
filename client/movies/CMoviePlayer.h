// The binding of the movie-viewing library libReelview.so (beside the
// program, loaded on first use, never unloaded): the received stream
// parameters make its decoders, the received packets go to it, and its
// request for a window (1259) is handed to `showWindow`, which posts it to
// the window thread. A missing library, or one that lacks an export, makes
// every call do nothing.
//
// Threads: the file handler's thread (the decoder calls) and the window
// thread (SetHwnd, CloseReelview); the library queues what it is given and
// decodes on its own thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "movie/Reelview.h"
#include "render/VideoSurface.h"
#include "sys/Mutex.h"
#include "sys/PluginLibrary.h"

namespace movies {

class CMoviePlayer {
 public:
  // Any thread: the library asks for a window of width x height.
  using ShowWindow = std::function<void(int width, int height)>;

  explicit CMoviePlayer(std::filesystem::path library = {});
  ~CMoviePlayer();
  CMoviePlayer(const CMoviePlayer&) = delete;
  CMoviePlayer& operator=(const CMoviePlayer&) = delete;

  void SetShowWindow(ShowWindow show);
  bool LoadReelview();
  bool Loaded();
  void SetHwnd(std::shared_ptr<render::VideoSurface> surface, int width, int height);
  // Codec data longer than 100 bytes, or a negative length, counts as 100
  // or none.
  void DecodeInitAudio(int d, int a, int b, int c, const uint8_t* data, int length, int e, int outputDevice);
  void DecodeAudio(const std::string& sender, std::span<const uint8_t> packet, int32_t streamValue,
                   uint8_t streamByte);
  void DecodeInitVideo(int a, int b, int c, const uint8_t* data, int length);
  void DecodeVideo(std::span<const uint8_t> packet, int32_t sequence, uint8_t keyFrame);
  void CloseReelview();

 private:
  static void onPost(void* self, unsigned message, intptr_t wParam, intptr_t lParam);

  sys::Mutex m_lock;  // the loading and the surface
  sys::PluginLibrary m_module GUARDED_BY(m_lock);
  std::filesystem::path m_library;
  Reelview_init_audio_fn m_initAudio = nullptr;
  Reelview_audio_fn m_audio = nullptr;
  Reelview_init_video_fn m_initVideo = nullptr;
  Reelview_video_fn m_video = nullptr;
  Reelview_SetHwnd_fn m_setHwnd = nullptr;
  Reelview_Close_fn m_close = nullptr;
  std::shared_ptr<render::VideoSurface> m_surface GUARDED_BY(m_lock);

  sys::Mutex m_showLock;
  ShowWindow m_show GUARDED_BY(m_showLock);
  ReelviewSink m_sink{this, &CMoviePlayer::onPost};
};

}  // namespace movies

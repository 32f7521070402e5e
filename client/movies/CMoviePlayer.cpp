#include "client/movies/CMoviePlayer.h"

#include <algorithm>

#include "movie/MovieFormats.h"

namespace movies {

namespace {

constexpr const char* kLibraryFile = "libReelview.so";

int CodecLength(int length) { return std::clamp(length, 0, MOVIE_CODEC_DATA_MAX); }

}  // namespace

CMoviePlayer::CMoviePlayer(std::filesystem::path library) : m_library(std::move(library)) {
  if (m_library.empty()) m_library = sys::PluginLibrary::ProgramFolder() / kLibraryFile;
}

CMoviePlayer::~CMoviePlayer() { CloseReelview(); }

void CMoviePlayer::SetShowWindow(ShowWindow show) {
  sys::MutexLock guard(m_showLock);
  m_show = std::move(show);
}

bool CMoviePlayer::LoadReelview() {
  sys::MutexLock guard(m_lock);
  if (m_module.Loaded()) return true;
  if (!m_module.Load(m_library.string(),
                     {"Dll_decode_init_audio", "Dll_decode_audio", "Dll_decode_init_video",
                      "Dll_decode_video", "Dll_SetHwnd", "Dll_Close"},
                     {}, sys::PluginLibrary::Unload::Never))
    return false;
  m_initAudio = m_module.Get<Reelview_init_audio_fn>("Dll_decode_init_audio");
  m_audio = m_module.Get<Reelview_audio_fn>("Dll_decode_audio");
  m_initVideo = m_module.Get<Reelview_init_video_fn>("Dll_decode_init_video");
  m_video = m_module.Get<Reelview_video_fn>("Dll_decode_video");
  m_setHwnd = m_module.Get<Reelview_SetHwnd_fn>("Dll_SetHwnd");
  m_close = m_module.Get<Reelview_Close_fn>("Dll_Close");
  return true;
}

bool CMoviePlayer::Loaded() {
  sys::MutexLock guard(m_lock);
  return m_module.Loaded();
}

void CMoviePlayer::SetHwnd(std::shared_ptr<render::VideoSurface> surface, int width, int height) {
  if (!LoadReelview()) return;
  sys::MutexLock guard(m_lock);
  m_setHwnd(surface.get(), width, height);
  m_surface = std::move(surface);  // the library has let go of the old one
}

void CMoviePlayer::DecodeInitAudio(int d, int a, int b, int c, const uint8_t* data, int length, int e,
                                   int outputDevice) {
  if (LoadReelview()) m_initAudio(d, a, b, c, data, data ? CodecLength(length) : 0, e, outputDevice);
}

void CMoviePlayer::DecodeAudio(const std::string& sender, std::span<const uint8_t> packet,
                               int32_t streamValue, uint8_t streamByte) {
  if (packet.empty() || packet.size() > MOVIE_AUDIO_PACKET_MAX || !LoadReelview()) return;
  m_audio(sender.c_str(), packet.data(), static_cast<int>(packet.size()), streamValue, streamByte);
}

void CMoviePlayer::DecodeInitVideo(int a, int b, int c, const uint8_t* data, int length) {
  if (LoadReelview()) m_initVideo(a, b, c, data, data ? CodecLength(length) : 0, &m_sink);
}

void CMoviePlayer::DecodeVideo(std::span<const uint8_t> packet, int32_t sequence, uint8_t keyFrame) {
  if (packet.empty() || packet.size() > MOVIE_VIDEO_PACKET_MAX || !LoadReelview()) return;
  m_video(packet.data(), static_cast<int>(packet.size()), sequence, keyFrame);
}

void CMoviePlayer::CloseReelview() {
  sys::MutexLock guard(m_lock);
  if (m_module.Loaded()) m_close();
}

void CMoviePlayer::onPost(void* self, unsigned message, intptr_t wParam, intptr_t lParam) {
  auto* player = static_cast<CMoviePlayer*>(self);
  if (message != REELVIEW_SHOWWINDOW) return;
  sys::MutexLock guard(player->m_showLock);
  if (player->m_show) player->m_show(static_cast<int>(wParam), static_cast<int>(lParam));
}

}  // namespace movies

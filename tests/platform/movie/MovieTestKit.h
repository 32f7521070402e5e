// What the movie libraries' tests share: the two libraries loaded by their
// paths in the build, a sink that keeps what the sending library hands
// over (waited for with deadlines), a surface that keeps the colour at the
// centre of every picture, and the join of a sending library to a viewing
// one in the same process, done as the client does it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "movie/MovieFormats.h"
#include "movie/Reelpush.h"
#include "movie/Reelview.h"
#include "render/VideoSurface.h"
#include "support/BuildPath.h"
#include "sys/PluginLibrary.h"

namespace movietest {

using Clock = std::chrono::steady_clock;

inline std::string Media(const std::string& name) { return std::string(MOVIE_MEDIA_DIR) + "/" + name; }

struct Reelpush {
  sys::PluginLibrary lib;
  Reelpush_SetMovieHwnd_fn setMovieHwnd = nullptr;
  Reelpush_play_fn play = nullptr;
  Reelpush_Void_fn close = nullptr, togglePause = nullptr;
  Reelpush_SetFlag_fn setIsClose = nullptr, setIsRecordFile = nullptr, setSendData = nullptr,
                      setTimePos = nullptr;
  Reelpush_GetInt_fn duration = nullptr, currentTime = nullptr, getIsClose = nullptr,
                     getIsRecordFile = nullptr, getIsMp3 = nullptr;
  bool Load() {
    if (!lib.Load(REELPUSH_LIBRARY_PATH,
                  {"Dll_SetMovieHwnd", "Dll_play", "Dll_Close", "Dll_SetIsClose", "Dll_SetIsRecordFile",
                   "Dll_get_duration", "Dll_get_current_time", "Dll_set_timePos", "Dll_GetIsClose",
                   "Dll_GetIsRecordFile", "Dll_toggle_pause", "Dll_getIsMp3", "Dll_set_SendData"},
                  {}, sys::PluginLibrary::Unload::Never))
      return false;
    setMovieHwnd = lib.Get<Reelpush_SetMovieHwnd_fn>("Dll_SetMovieHwnd");
    play = lib.Get<Reelpush_play_fn>("Dll_play");
    close = lib.Get<Reelpush_Void_fn>("Dll_Close");
    setIsClose = lib.Get<Reelpush_SetFlag_fn>("Dll_SetIsClose");
    setIsRecordFile = lib.Get<Reelpush_SetFlag_fn>("Dll_SetIsRecordFile");
    duration = lib.Get<Reelpush_GetInt_fn>("Dll_get_duration");
    currentTime = lib.Get<Reelpush_GetInt_fn>("Dll_get_current_time");
    setTimePos = lib.Get<Reelpush_SetFlag_fn>("Dll_set_timePos");
    getIsClose = lib.Get<Reelpush_GetInt_fn>("Dll_GetIsClose");
    getIsRecordFile = lib.Get<Reelpush_GetInt_fn>("Dll_GetIsRecordFile");
    togglePause = lib.Get<Reelpush_Void_fn>("Dll_toggle_pause");
    getIsMp3 = lib.Get<Reelpush_GetInt_fn>("Dll_getIsMp3");
    setSendData = lib.Get<Reelpush_SetFlag_fn>("Dll_set_SendData");
    return true;
  }
};

struct Reelview {
  sys::PluginLibrary lib;
  Reelview_init_audio_fn initAudio = nullptr;
  Reelview_audio_fn audio = nullptr;
  Reelview_init_video_fn initVideo = nullptr;
  Reelview_video_fn video = nullptr;
  Reelview_SetHwnd_fn setHwnd = nullptr;
  Reelview_Close_fn close = nullptr;
  bool Load() {
    if (!lib.Load(REELVIEW_LIBRARY_PATH,
                  {"Dll_decode_init_audio", "Dll_decode_audio", "Dll_decode_init_video", "Dll_decode_video",
                   "Dll_SetHwnd", "Dll_Close"},
                  {}, sys::PluginLibrary::Unload::Never))
      return false;
    initAudio = lib.Get<Reelview_init_audio_fn>("Dll_decode_init_audio");
    audio = lib.Get<Reelview_audio_fn>("Dll_decode_audio");
    initVideo = lib.Get<Reelview_init_video_fn>("Dll_decode_init_video");
    video = lib.Get<Reelview_video_fn>("Dll_decode_video");
    setHwnd = lib.Get<Reelview_SetHwnd_fn>("Dll_SetHwnd");
    close = lib.Get<Reelview_Close_fn>("Dll_Close");
    return true;
  }
};

// One thing the sending library handed over.
struct Handed {
  unsigned message = 0;
  intptr_t value = 0;
  Clock::time_point at;
  MovieStreamInfo info{};
  std::vector<uint8_t> bytes;  // a packet's data
  int32_t key = 0, streamValue = 0;
};

// Keeps everything a Reelpush sink gets; `forward` (optional) sees each
// message on the library's thread as it comes.
class Collector {
 public:
  std::function<void(const Handed&)> forward;

  const ReelpushSink* Sink() { return &m_sink; }

  std::vector<Handed> Messages() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_messages;
  }
  std::vector<std::string> Notices() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_notices;
  }
  size_t Count(unsigned message) {
    std::lock_guard<std::mutex> g(m_lock);
    return std::count_if(m_messages.begin(), m_messages.end(),
                         [&](const Handed& h) { return h.message == message; });
  }
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(m_lock);
    return m_cond.wait_for(g, timeout, [&] {
      g.unlock();
      const bool d = done();
      g.lock();
      return d;
    });
  }
  bool WaitCount(unsigned message, size_t n, std::chrono::milliseconds timeout) {
    return WaitFor([&] { return Count(message) >= n; }, timeout);
  }

 private:
  static void send(void* self, unsigned message, intptr_t value, const void* data) {
    auto* c = static_cast<Collector*>(self);
    Handed h;
    h.message = message;
    h.value = value;
    h.at = Clock::now();
    if (message == REELPUSH_STREAMINFO) {
      std::memcpy(&h.info, data, sizeof h.info);
    } else if (message == REELPUSH_VIDEOPACKET) {
      const auto* p = static_cast<const MovieVideoPacket*>(data);
      h.bytes.assign(p->data, p->data + p->length);
      h.key = p->keyFrame;
    } else if (message == REELPUSH_AUDIOPACKET) {
      const auto* p = static_cast<const MovieAudioPacket*>(data);
      h.bytes.assign(p->data, p->data + p->length);
      h.streamValue = p->streamValue;
    }
    if (c->forward) c->forward(h);
    std::lock_guard<std::mutex> g(c->m_lock);
    c->m_messages.push_back(std::move(h));
    c->m_cond.notify_all();
  }
  static void notice(void* self, const char* text) {
    auto* c = static_cast<Collector*>(self);
    std::lock_guard<std::mutex> g(c->m_lock);
    c->m_notices.emplace_back(text);
    c->m_cond.notify_all();
  }
  ReelpushSink m_sink{this, &Collector::send, &Collector::notice};
  std::mutex m_lock;
  std::condition_variable m_cond;
  std::vector<Handed> m_messages;
  std::vector<std::string> m_notices;
};

// The colours of the test movie, in their order.
enum class Colour { Red, Green, Blue, Yellow, Magenta, Cyan, Other };
inline const char* Name(Colour c) {
  static const char* names[] = {"red", "green", "blue", "yellow", "magenta", "cyan", "other"};
  return names[static_cast<int>(c)];
}
inline Colour Classify(uint8_t b, uint8_t g, uint8_t r) {
  auto high = [](uint8_t v) { return v > 150; };
  auto low = [](uint8_t v) { return v < 90; };
  if (high(r) && low(g) && low(b)) return Colour::Red;
  if (low(r) && high(g) && low(b)) return Colour::Green;
  if (low(r) && low(g) && high(b)) return Colour::Blue;
  if (high(r) && high(g) && low(b)) return Colour::Yellow;
  if (high(r) && low(g) && high(b)) return Colour::Magenta;
  if (low(r) && high(g) && high(b)) return Colour::Cyan;
  return Colour::Other;
}

// Keeps the colour at the centre of every picture (a change of colour
// once), not the pictures.
class ColourSurface : public render::VideoSurface {
 public:
  bool IsAlive() const override { return true; }
  render::Size GetSize() const override { return {640, 360}; }
  std::string GetTitle() const override { return {}; }
  void Recreate(int width, int height) override {
    std::lock_guard<std::mutex> g(m_lock);
    m_size = {width, height};
  }
  bool Present(const uint8_t* bgrx, int width, int height) override {
    const uint8_t* p = bgrx + (static_cast<size_t>(height / 2) * width + width / 2) * 4;
    const Colour c = Classify(p[0], p[1], p[2]);
    std::lock_guard<std::mutex> g(m_lock);
    ++m_frames;
    if (c != Colour::Other && (m_colours.empty() || m_colours.back() != c)) m_colours.push_back(c);
    m_cond.notify_all();
    return true;
  }
  std::vector<Colour> Colours() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_colours;
  }
  int Frames() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_frames;
  }
  render::Size Size() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_size;
  }
  bool WaitColours(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(m_lock);
    return m_cond.wait_for(g, timeout, [&] { return m_colours.size() >= n; });
  }
  bool WaitFrames(int n, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(m_lock);
    return m_cond.wait_for(g, timeout, [&] { return m_frames >= n; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_cond;
  std::vector<Colour> m_colours;
  int m_frames = 0;
  render::Size m_size;
};

// A sending library joined to a viewing one as the client joins them: the
// stream information halves stored into one parameter block, the decoders
// made from it when the movie starts (audio only for music), every packet
// handed on, the viewer's request for a window answered with `surface`.
class Relay {
 public:
  Relay(Reelview& view, render::VideoSurface* surface, int outputDevice)
      : m_view(view), m_surface(surface), m_device(outputDevice) {}

  void Handle(const Handed& h) {
    switch (h.message) {
      case REELPUSH_STREAMINFO: {
        const MovieStreamParams& in = h.info.params;
        const int n = std::clamp(in.videoDataLength, 0, MOVIE_CODEC_DATA_MAX);
        if (h.info.isVideo == 0) {
          m_params.audioA = in.audioA;
          m_params.audioB = in.audioB;
          m_params.audioC = in.audioC;
          m_params.audioD = in.audioD;
          m_params.audioE = in.audioE;
          std::memcpy(m_params.audioData, in.videoData, n);
          m_params.audioDataLength = n;
        } else {
          m_params.videoA = in.videoA;
          m_params.videoB = in.videoB;
          m_params.videoC = in.videoC;
          std::memcpy(m_params.videoData, in.videoData, n);
          m_params.videoDataLength = n;
        }
        return;
      }
      case REELPUSH_STARTED:
        m_view.initAudio(m_params.audioD, m_params.audioA, m_params.audioB, m_params.audioC,
                         m_params.audioData, m_params.audioDataLength, m_params.audioE, m_device);
        if (h.value == 0)
          m_view.initVideo(m_params.videoA, m_params.videoB, m_params.videoC, m_params.videoData,
                           m_params.videoDataLength, &m_sink);
        return;
      case REELPUSH_VIDEOPACKET:
        m_view.video(h.bytes.data(), static_cast<int>(h.bytes.size()), ++m_sequence, h.key);
        return;
      case REELPUSH_AUDIOPACKET:
        m_view.audio("alice", h.bytes.data(), static_cast<int>(h.bytes.size()), h.streamValue, 0);
        return;
      default:
        return;
    }
  }
  int ShowWindowWidth() const { return m_shownWidth; }

 private:
  static void post(void* self, unsigned message, intptr_t w, intptr_t l) {
    auto* r = static_cast<Relay*>(self);
    if (message != REELVIEW_SHOWWINDOW) return;
    r->m_shownWidth = static_cast<int>(w);
    r->m_view.setHwnd(r->m_surface, static_cast<int>(w), static_cast<int>(l));
  }
  Reelview& m_view;
  render::VideoSurface* m_surface;
  int m_device;
  MovieStreamParams m_params{};
  int32_t m_sequence = 0;
  int m_shownWidth = 0;
  ReelviewSink m_sink{this, &Relay::post};
};

}  // namespace movietest

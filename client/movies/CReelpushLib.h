// A binding of the movie-sending library libReelpush.so (beside the
// program, loaded on first use, never unloaded), with the last stream
// parameters it handed over and the sequence of the video records sent.
// The main window holds three: the player's (the dialogs' play, pause,
// seek and state), the parameters' (the stream parameters and the video
// sequence) and the recording player's. They drive one library with one
// playing state. A library that is missing, or lacks an export, makes
// every call do nothing: the state answers closed (and no record file, no
// MP3), duration and position 0.
//
// Threads: the calls come from the window thread, but for StoreAudioParams
// / StoreVideoParams (window thread) and Params (the file handler's thread,
// answering a join), which the parameters' lock orders, and SendVideo
// (the one thread that sends at a time: the movie dialog's send thread or,
// for music, the window thread). The library's messages come on its own
// thread to the notification the last Play gave, which copies them and
// posts them on.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "movie/MovieFormats.h"
#include "movie/Reelpush.h"
#include "render/VideoSurface.h"
#include "sys/Mutex.h"
#include "sys/PluginLibrary.h"

namespace movies {

class MovieLink;

class CReelpushLib {
 public:
  static constexpr int32_t kLastSequence = 0x7FFFFFFD;

  // One message of the library, copied out of its call.
  struct Message {
    unsigned id = 0;     // REELPUSH_STREAMINFO ... REELPUSH_STOPPED; 0 a notice
    intptr_t value = 0;  // REELPUSH_STARTED: the MP3 flag
    MovieStreamInfo info{};
    int32_t length = 0;         // a packet's length as the library gave it
    std::vector<uint8_t> data;  // its bytes, when the length fits its structure
    int32_t keyFrame = 0, streamValue = 0;
    uint8_t streamByte = 0;
    std::string notice;  // why a file does not play
  };
  // On the library's thread: keep it short (post the message on).
  using Notify = std::function<void(Message)>;

  // `library`: the file to load; empty for libReelpush.so beside the program.
  explicit CReelpushLib(std::filesystem::path library = {});
  CReelpushLib(const CReelpushLib&) = delete;
  CReelpushLib& operator=(const CReelpushLib&) = delete;

  bool LoadReelpush();
  bool Loaded() const { return m_module.Loaded(); }
  // Plays `path`; the library's messages go to `notify` until the next
  // Play or ClearNotify.
  void Play(const std::string& path, bool mp3, Notify notify);
  // No message reaches the last notification after this returns.
  void ClearNotify();
  // The surface the library draws on (kept alive while it may draw).
  void SetMovieHwnd(std::shared_ptr<render::VideoSurface> surface);
  void SetIsClose(bool flag);
  void SetIsRecordFile(bool flag);
  void SetSendData(bool flag);
  bool GetIsClose();
  bool GetIsRecordFile();
  bool GetIsMp3();
  void Close();
  int GetDuration();
  int GetCurrentTime();
  void SetTimePos(int seconds);
  void TogglePause();

  // A newcomer hears of the movie that plays (not a recording): the
  // invitation with the MP3 flag.
  void AnnounceMovie(const std::string& newcomer, MovieLink& link);
  // The halves of the stream parameters; at most 100 bytes of codec data
  // are kept, a length out of range counts as none.
  void StoreAudioParams(const MovieStreamInfo& info);
  void StoreVideoParams(const MovieStreamInfo& info);
  std::array<uint8_t, sizeof(MovieStreamParams)> Params();
  // The next video record (sequence 1 .. 0x7FFFFFFD, then 1 again) sent on
  // `link` (nothing without one). Returns 1.
  int SendVideo(std::span<const uint8_t> packet, bool keyFrame, MovieLink* link);
  int32_t VideoSequence() const { return m_videoSequence; }
  void SetVideoSequence(int32_t sequence) { m_videoSequence = sequence; }

 private:
  static void onSend(void* self, unsigned message, intptr_t value, const void* data);
  static void onNotice(void* self, const char* text);
  void deliver(Message m);

  sys::Mutex m_paramsLock;
  MovieStreamParams m_params GUARDED_BY(m_paramsLock){};
  int32_t m_videoSequence = 0;  // the sending thread's
  Reelpush_SetMovieHwnd_fn m_setMovieHwnd = nullptr;
  Reelpush_play_fn m_play = nullptr;
  Reelpush_Close_fn m_close = nullptr;
  Reelpush_SetFlag_fn m_setIsClose = nullptr, m_setIsRecordFile = nullptr;
  Reelpush_GetInt_fn m_getDuration = nullptr, m_getCurrentTime = nullptr;
  Reelpush_SetInt_fn m_setTimePos = nullptr;
  Reelpush_GetInt_fn m_getIsClose = nullptr, m_getIsRecordFile = nullptr;
  Reelpush_Void_fn m_togglePause = nullptr;
  Reelpush_GetInt_fn m_getIsMp3 = nullptr;
  Reelpush_SetFlag_fn m_setSendData = nullptr;
  sys::PluginLibrary m_module;
  std::filesystem::path m_library;

  std::shared_ptr<render::VideoSurface> m_surface;  // window thread
  sys::Mutex m_notifyLock;
  Notify m_notify GUARDED_BY(m_notifyLock);
  ReelpushSink m_sink{this, &CReelpushLib::onSend, &CReelpushLib::onNotice};
};

// One audio record of the movie sent on `link` (nothing without one).
// Returns 1.
int TransmitMovieAudio(MovieLink* link, std::span<const uint8_t> packet, int32_t streamValue,
                       uint8_t streamByte);

}  // namespace movies

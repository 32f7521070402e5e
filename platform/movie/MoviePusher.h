// The inside of the movie-sending library (Reelpush.h): one file demuxed
// and played on a thread of its own, paced at its packets' times, drawn on
// the caller's surface and heard on the default sink, its encoded packets
// and stream parameters handed to the caller's sink while sending is on.
// H.264 and HEVC are handed over as Annex B with their parameter sets in
// band, so their stream parameters carry no codec data; any other codec
// whose codec data does not fit the parameters' 100 bytes is refused.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "movie/Reelpush.h"
#include "render/VideoSurface.h"
#include "sys/CondVar.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"

namespace movie {

class MoviePusher {
 public:
  MoviePusher() = default;
  ~MoviePusher() { Close(); }
  MoviePusher(const MoviePusher&) = delete;
  MoviePusher& operator=(const MoviePusher&) = delete;

  void SetSurface(render::VideoSurface* surface);
  void Play(const std::string& path, bool mp3, const ReelpushSink* sink);
  void Close();
  void SetClosed(bool closed);
  void SetRecordFile(bool on);
  void SetSendData(bool on);
  int Duration();
  int Position();
  void Seek(int seconds);
  bool Closed();
  bool RecordFile();
  bool Mp3();
  void TogglePause();

 private:
  struct Playing;
  void run(const std::string& path, ReelpushSink sink, sys::WorkerThread& worker);
  // Waits until `due`; false when the packet is not to be played (closed,
  // stopped or a seek asked for). A pause moves `due` and `base` on.
  bool waitUntil(std::chrono::steady_clock::time_point& due, std::chrono::steady_clock::time_point& base,
                 sys::WorkerThread& worker);

  sys::Mutex m_lock;
  sys::CondVar m_wake;
  bool m_closed GUARDED_BY(m_lock) = true;
  bool m_recordFile GUARDED_BY(m_lock) = false;
  bool m_sendData GUARDED_BY(m_lock) = false;
  bool m_mp3 GUARDED_BY(m_lock) = false;
  bool m_paused GUARDED_BY(m_lock) = false;
  int m_duration GUARDED_BY(m_lock) = 0;
  int m_position GUARDED_BY(m_lock) = 0;
  std::optional<int> m_seek GUARDED_BY(m_lock);

  // Held while a picture is drawn, so a surface set aside is never drawn on.
  sys::Mutex m_surfaceLock;
  render::VideoSurface* m_surface GUARDED_BY(m_surfaceLock) = nullptr;

  sys::WorkerThread m_thread;  // Play, Close and the destructor (one caller at a time)
  sys::Mutex m_threadLock;     // orders Play and Close from different threads
};

}  // namespace movie

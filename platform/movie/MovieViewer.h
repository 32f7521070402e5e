// The inside of the movie-viewing library (Reelview.h): decoders made from
// the stream parameters a sender handed over, the received packets queued
// and decoded on a thread of its own, pictures drawn on the caller's
// surface and sound played on the chosen sink. Everything it is given
// comes from the network: values out of range make no decoder, lengths are
// bounded, and what does not decode is dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "movie/MovieFormats.h"
#include "movie/Reelview.h"
#include "render/VideoSurface.h"
#include "sys/CondVar.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"

namespace movie {

class MoviePicture;
class MovieSound;
struct ViewerDecoders;

class MovieViewer {
 public:
  // Packets that wait for the decode thread; beyond, a packet is dropped
  // (and the video waits for its next key frame).
  static constexpr size_t kMaxQueued = 128;
  static constexpr int kMaxPictureSide = 4096;

  // `withSound`: false plays no sound at all (the fuzz target's).
  explicit MovieViewer(bool withSound = true);
  ~MovieViewer();
  MovieViewer(const MovieViewer&) = delete;
  MovieViewer& operator=(const MovieViewer&) = delete;

  void InitAudio(int codec, int rate, int channels, int sampleFormat, const uint8_t* data, int length,
                 int frameSize, int outputDevice);
  void Audio(const uint8_t* data, int length);
  // False when the values make no decoder (nothing is posted then).
  bool InitVideo(int codec, int width, int height, const uint8_t* data, int length, const ReelviewSink* sink);
  void Video(const uint8_t* data, int length, bool keyFrame);
  void SetSurface(render::VideoSurface* surface);
  void Close();

  // For tests: packets decoded into pictures and sound frames so far, and
  // a wait until every queued packet was decoded.
  int Pictures();
  int SoundFrames();
  bool WaitDrained(std::chrono::milliseconds timeout);

 private:
  struct Packet {
    bool video;
    bool key;
    std::vector<uint8_t> bytes;
  };
  void run(sys::WorkerThread& worker);
  void decode(const Packet& p);
  void push(Packet packet);

  sys::Mutex m_lock;
  sys::CondVar m_wake;
  std::deque<Packet> m_queue GUARDED_BY(m_lock);
  bool m_videoWaitsForKey GUARDED_BY(m_lock) = true;
  bool m_hasAudio GUARDED_BY(m_lock) = false;
  bool m_hasVideo GUARDED_BY(m_lock) = false;
  bool m_busy GUARDED_BY(m_lock) = false;  // a packet is being decoded
  const bool m_withSound;

  // The decoders and the surface: held by the decode thread for one
  // packet, and by the calls that replace them.
  sys::Mutex m_decodeLock;
  std::unique_ptr<ViewerDecoders> m_decoders GUARDED_BY(m_decodeLock);
  render::VideoSurface* m_surface GUARDED_BY(m_decodeLock) = nullptr;
  int m_pictures GUARDED_BY(m_decodeLock) = 0;
  int m_soundFrames GUARDED_BY(m_decodeLock) = 0;

  sys::WorkerThread m_thread;
  sys::Mutex m_threadLock;
};

}  // namespace movie

// The screen sharer and the screen recorder: a CScreenGrabber for the
// pictures, a media engine of its own encoding them as H.264, and two
// worker threads on CTickPacer at 1000 / frame rate ms.
//
// Sending form (the sharer): the capture thread grabs into the frame
// buffer, the send thread encodes it and sends one kind-73 record for each
// picture the encoder gives (none for a step without one) through the
// host, while the sending flag is set (this client shares and
// somebody watches). When the source's size no longer rounds to the
// capture size, the capture sets resize-pending, asks the host for a
// re-open (message 1336) and captures nothing until the window thread has
// called Reopen. In split-screen sharing the picture is the video view's
// split area (white while the main window is hidden or shows no videos).
//
// Recording form (the recorder): only the capture thread runs; it grabs and
// encodes every picture, so that the engine's screen recording gets them,
// and WriteAudio hands it the meeting's sound.
//
// Threads: the window thread makes, configures, starts, stops and re-opens
// it; the capture and send threads run the steps under the capture mutex;
// the playback thread calls WriteAudio. See docs/client-threads.md.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "client/screen/CScreenGrabber.h"
#include "client/screen/ScreenCaptureHost.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"

class CMediaEngine;
class MediaHost;

class CScreenCapture {
 public:
  enum class Form { Recorder, Sharer };
  static constexpr int kMinFrameRate = 3, kMaxFrameRate = 20;
  static constexpr int kDefaultBitRate = 300'000;

  // `host` and `window` outlive the capture; `window` may be null (the
  // recorder, or a sharer without split-screen sharing). `display` may be
  // null: nothing is grabbed. The frame rate is clamped to 3..20.
  CScreenCapture(Form form, ScreenCaptureHost& host, ScreenShareWindowState* window,
                 std::shared_ptr<desktop::XConnection> display, int frameRate, int quality = 3);
  ~CScreenCapture();
  CScreenCapture(const CScreenCapture&) = delete;
  CScreenCapture& operator=(const CScreenCapture&) = delete;

  // A settings value as the frame rate it stands for: the nearest of 3..20.
  static int ClampFrameRate(int fps);

  // --- Window thread.
  // Read at the next Open (Start, Reopen).
  void SetBitRate(int bitsPerSecond);
  void SetFrameRate(int fps);    // clamped
  void SetQuality(int quality);  // the settings' screenQuality: 2, 3, 4
  int FrameRate() const { return m_frameRate.load(); }
  // Opens and starts the threads; false when it did not open (a system
  // message says why). Calling it while running changes nothing.
  bool Start();
  // Ends both threads, frees the engine and closes.
  void Stop();
  bool Running() const;
  // Message 1336: under the capture mutex, Close, Open, clear resize-pending.
  bool Reopen();
  // The sharer's pictures go out only while this is set.
  void SetSending(bool on) { m_sending.store(on); }
  bool Sending() const { return m_sending.load(); }
  bool ResizePending() const { return m_resizePending.load(); }
  bool IsOpen() const;
  int CaptureWidth() const;
  int CaptureHeight() const;
  CScreenGrabber& Grabber() { return m_grabber; }

  // --- Playback thread (recorder): one 60 ms block of 16 kHz mono sound
  // for the screen recording, while the engine records.
  void WriteAudio(std::span<const int16_t> samples960);
  // Window thread (recorder): the engine's screen recording opened at
  // `path` and running, under the capture mutex so that no picture is
  // encoded meanwhile. False when it did not open (the engine said why).
  bool StartRecording(const std::string& path);
  // The recorder's engine, for the recording that writes its pictures
  // (window thread; null while closed).
  CMediaEngine* Engine();

  // --- The steps, run by the threads; public so tests drive them alone.
  void CaptureFrame();
  void SendStep();
  // Test seams: the sequence the next record follows; the frame buffer.
  void SetLastSequenceForTesting(int32_t last) { m_lastSequence = last; }
  std::vector<uint8_t> FrameBufferForTesting();

 private:
  bool openLocked() REQUIRES(m_lock);
  void closeLocked() REQUIRES(m_lock);
  // The split area's size as the capture takes it (its width + 8); false
  // when it has no window now.
  bool splitAreaSize(int& width, int& height);
  bool splitSharing() const;

  const Form m_form;
  ScreenCaptureHost& m_host;
  ScreenShareWindowState* m_window;
  std::shared_ptr<desktop::XConnection> m_display;
  std::unique_ptr<MediaHost> m_mediaHost;  // the engine's messages go to m_host
  CScreenGrabber m_grabber;

  std::atomic<int> m_frameRate;
  std::atomic<int> m_bitRate{kDefaultBitRate};
  std::atomic<int> m_quality;
  std::atomic<bool> m_sending{false};
  std::atomic<bool> m_resizePending{false};
  std::atomic<bool> m_codecFailed{false};  // said once until the next open

  // The played sound for the screen recording: the playback thread queues
  // its blocks here (never waiting for a picture's encode), the capture
  // thread encodes them with their arrival times after each picture.
  struct SoundBlock {
    std::array<int16_t, 960> samples{};
    int64_t arrivalUs = 0;
  };
  static constexpr size_t kMaxSoundBlocks = 64;  // 3.8 s; the oldest goes first
  void encodeSoundLocked() REQUIRES(m_lock);
  std::atomic<bool> m_recordingSound{false};
  sys::Mutex m_soundLock;
  std::deque<SoundBlock> m_sound GUARDED_BY(m_soundLock);
  mutable sys::Mutex m_lock;  // the capture mutex
  bool m_open GUARDED_BY(m_lock) = false;
  int m_width GUARDED_BY(m_lock) = 0;
  int m_height GUARDED_BY(m_lock) = 0;
  std::vector<uint8_t> m_frame GUARDED_BY(m_lock);    // 24-bit bottom-up
  std::vector<uint8_t> m_encoded GUARDED_BY(m_lock);  // one encoded picture
  std::unique_ptr<CMediaEngine> m_engine GUARDED_BY(m_lock);
  ScreenImage m_grabbed;       // capture thread
  int32_t m_lastSequence = 0;  // send thread

  sys::WorkerThread m_captureThread, m_sendThread;
};

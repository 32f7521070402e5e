// The client of the speech-recognition library libASR.so (speech/Asr.h):
// a queue of 16 kHz PCM that the audio threads fill while recognition runs
// (at most 8 frames of 60 ms waiting; a 9th is dropped), and one worker that
// sends the queue to the library as 40 ms opus packets, paced at 40 ms once
// 180 ms are queued (a worker that fell behind catches up at once). The library is loaded by its absolute
// path beside the program and stays loaded; the encoder is made once, with the object.
//
// Threads: Start, Stop and the settings are the window thread's; PushAudio
// runs on the wave-input thread (own speech) or the playback thread (the
// played mix); the worker sends; DrawSubtitle runs on the video send
// thread. The queue lock is held only to append, measure or take a chunk:
// encoding and the library's calls run outside it. The worker runs from a
// successful Start to Stop (or the destructor), which joins it before the
// library is closed, so there is never more than one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "client/media/audio/COpusAudio.h"
#include "client/media/audio/CTickPacer.h"
#include "render/TextPainter.h"
#include "speech/Asr.h"
#include "sys/Mutex.h"
#include "sys/PluginLibrary.h"
#include "sys/WorkerThread.h"

struct OpusEncoder;

class CAsrClient final : public ISpeechRecognition {
 public:
  static constexpr size_t kFrameBytes = 1920;        // 60 ms pushed at a time
  static constexpr size_t kQueueLimitBytes = 15360;  // 8 frames: one more is still taken
  static constexpr size_t kStartBytes = 5760;        // 180 ms before the first packet
  static constexpr size_t kChunkBytes = 1280;        // 40 ms, one packet
  static constexpr int kPeriodMs = 40;
  static constexpr int kMaxOpusBytes = 4000;
  static constexpr const char* kLibraryFile = "libASR.so";
  static constexpr const char* kQueueFull = "大于8个asr数据";

  using Logger = std::function<void(const std::string& line)>;
  // The current subtitle text (UTF-8), read by DrawSubtitle.
  using SubtitleText = std::function<std::string()>;

  // Who runs the send steps: the client's own worker, or the caller
  // (tests, in simulated time, through SendStep).
  enum class Steps { OwnWorker, Caller };

  explicit CAsrClient(Logger log = {}, TickClock& clock = TickClock::System(),
                      Steps steps = Steps::OwnWorker);
  ~CAsrClient() override;
  CAsrClient(const CAsrClient&) = delete;
  CAsrClient& operator=(const CAsrClient&) = delete;

  // The library file (default libASR.so beside the program); before Start.
  void SetLibraryPath(std::filesystem::path file) { m_libraryPath = std::move(file); }
  void SetSubtitleText(SubtitleText text) { m_subtitleText = std::move(text); }

  // Loads the library (once), starts it with `sink` (kept by the caller
  // until Stop) and the credentials (null: none), and starts the worker.
  // False with Error() saying why: the library missing or incomplete, no
  // encoder, or the library's refusal. A start while running stops first.
  bool Start(const AsrSink* sink, const char* appid, const char* secretId, const char* secretKey);
  // Clears the running flag, joins the worker and closes the library;
  // what was queued is dropped.
  void Stop();
  const std::string& Error() const { return m_error; }
  bool Loaded() const { return m_loaded.load(); }
  bool Running() const { return m_running.load(); }

  // One frame of speech (960 samples); false when refused (not running, or
  // the queue full).
  bool PushAudio(const int16_t* pcm, int samples) override;
  size_t QueuedBytes();

  // One send step of the worker: true when a packet went to the library.
  // Only one thread at a time: the worker, or the caller with Steps::Caller.
  bool SendStep();

  void SetSubtitle(bool on) { m_subtitle = on; }
  bool Subtitle() const { return m_subtitle.load(); }
  // The current subtitle in red at the bottom tenth of the picture, while
  // running with the subtitle on.
  void DrawSubtitle(const render::ImageView& picture, render::TextPainter& painter);
  // The subtitle's look, shared with the local recogniser's painter.
  static void PaintSubtitle(const render::ImageView& picture, render::TextPainter& painter,
                            const std::string& text);

  // While no worker runs.
  bool ReadEncoderSettings(OpusEncoderSettings& out);

 private:
  struct EncoderDeleter {
    void operator()(OpusEncoder* e) const;
  };
  void workerLoop(sys::WorkerThread& self);
  void log(const std::string& line) {
    if (m_log) m_log(line);
  }

  Logger m_log;
  TickClock& m_clock;
  const Steps m_steps;
  std::filesystem::path m_libraryPath;
  SubtitleText m_subtitleText;

  std::atomic<bool> m_subtitle{false};
  sys::PluginLibrary m_library;  // window thread
  std::atomic<bool> m_loaded{false};
  Dll_ASR_start_fn m_start = nullptr;
  Dll_ASR_data_fn m_data = nullptr;
  Dll_ASR_Close_fn m_close = nullptr;
  std::atomic<bool> m_running{false};
  std::string m_error;

  sys::Mutex m_queueLock;
  std::deque<uint8_t> m_queue GUARDED_BY(m_queueLock);

  // The worker's alone (and SendStep's, which only it calls while it runs).
  std::unique_ptr<OpusEncoder, EncoderDeleter> m_encoder;
  CTickPacer m_pacer;
  sys::WorkerThread m_worker;
};

// The client's voice codec and its binding to the audio-processing plug-in.
// Every outgoing 60 ms frame goes through echo processing (EchoCapture, six
// 10 ms chunks) and then one of two opus encoders (voice or music); the
// playback thread hands every played block to the echo canceller as the
// far-end reference (EchoPlayback). Encode is also where the outgoing
// microphone audio is handed to speech recognition.
//
// One lock guards the encoders, so a restart's ResetForMusic never
// overlaps an Encode of another thread; an encoder that could not be made
// is never used (Encode returns the codec's error). The plug-in is loaded
// once, all six exports or none, and never unloaded while the object
// lives; until it is loaded the microphone passes through unchanged.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "audioproc/EchoboxLoader.h"
#include "sys/Mutex.h"

struct OpusEncoder;

// Where speech recognition would take the outgoing microphone audio. The
// default refuses every frame, as a recognizer that is not running does.
class ISpeechRecognition {
 public:
  virtual ~ISpeechRecognition() = default;
  virtual bool PushAudio(const int16_t* /*pcm*/, int /*samples*/) { return false; }
};

// The settings of one encoder as the codec reports them.
struct OpusEncoderSettings {
  int application = 0;
  int complexity = 0;
  int packetLossPercent = 0;
  int signal = 0;
  int vbr = 0;
  int vbrConstraint = 0;
  int dtx = 0;
  bool operator==(const OpusEncoderSettings&) const = default;
};
// What an encoder reports of its settings (its caller keeps it from other
// threads meanwhile).
OpusEncoderSettings ReadOpusEncoderSettings(OpusEncoder* encoder);

class COpusAudio {
 public:
  static constexpr int kFrameSamples = 960;
  static constexpr int kChunkSamples = 160;
  // The largest packet the audio sender takes; every caller's buffer holds
  // it and the encoder is told exactly this capacity.
  static constexpr int kMaxPacketBytes = 1000;

  COpusAudio();
  virtual ~COpusAudio();
  COpusAudio(const COpusAudio&) = delete;
  COpusAudio& operator=(const COpusAudio&) = delete;

  // libEchobox.so beside the program (or the file given once with
  // SetEchoboxPath). A failed load is tried again, at most once a second.
  void LoadEchobox();
  void SetEchoboxPath(std::filesystem::path file);
  bool EchoboxLoaded() const { return m_loaded.load(std::memory_order_acquire); }
  std::string EchoboxError();

  void SetProcessing(int aec, int ns, int agc);
  // The single settings of the dialogs (noise suppression at level 1).
  void SetAec(int on);
  void SetNs(int on);
  void SetAgc2(int on);

  void EchoCapture(const int16_t* in, int16_t* out);
  // `samples` played (whole 10 ms chunks of them are taken).
  void EchoPlayback(const int16_t* far, int samples = kFrameSamples);

  // Encodes exactly 960 samples into at most `capacity` bytes (no more than
  // kMaxPacketBytes are asked of the codec) with the music encoder when
  // `music` is non-zero: the packet length, or a negative codec error.
  int Encode(const int16_t* pcm, uint8_t* out, int capacity, int music);
  // Both encoders made again with application AUDIO and signal MUSIC.
  void ResetForMusic();
  bool ReadEncoderSettings(bool music, OpusEncoderSettings& out);

  void SetQuality(int level) { m_quality = level; }
  int GetQuality() const { return m_quality; }
  void SetEncodeMode(int mode) { m_encodeMode = mode; }
  int GetEncodeMode() const { return m_encodeMode; }

  // Speech recognition of the own microphone: frames go to `recognizer`
  // while the speech source is 1.
  void SetSpeechRecognition(ISpeechRecognition* recognizer) { m_recognizer = recognizer; }
  void SetSpeechSource(int source) { m_speechSource = source; }

 private:
  struct EncoderDeleter {
    void operator()(OpusEncoder* e) const;
  };
  using Encoder = std::unique_ptr<OpusEncoder, EncoderDeleter>;
  static Encoder makeEncoder(bool music, bool reset);
  bool ensureLoaded();

  std::atomic<int> m_quality{0};
  std::atomic<int> m_encodeMode{0};
  sys::Mutex m_encoderLock;  // m_voice, m_music
  Encoder m_voice GUARDED_BY(m_encoderLock), m_music GUARDED_BY(m_encoderLock);

  sys::Mutex m_loadLock;  // m_loader while loading, m_path, m_lastTry
  echobox::EchoboxLoader m_loader;
  std::atomic<bool> m_loaded{false};
  std::filesystem::path m_path GUARDED_BY(m_loadLock);
  std::chrono::steady_clock::time_point m_lastTry GUARDED_BY(m_loadLock){};
  bool m_tried = false;

  std::atomic<ISpeechRecognition*> m_recognizer{nullptr};
  std::atomic<int> m_speechSource{1};
};

// The client's audio without windows: the microphone and the speakers, the
// computer's own sound, the per-sender buffers of received audio and the
// local inputs, and the two paced threads that move audio between them:
// the mixer thread (local inputs -> echo processing -> opus -> the audio
// connection) and the playback thread (received buffers -> three loudest
// speakers with fades -> speakers and echo reference -> recordings), with
// the speaker tracking of voice activation.
//
// The engine meets the rest of the client through two things: the core's
// AudioCoreLink (send an encoded block, the send-queue count, the local
// engine's gate and recordings, user names), and the main window's
// ui::MessageWindow, to which it only posts (levels, speaking text, system
// messages): it never waits on the window. Received audio comes in on the
// core's audio receive thread: as the core's AudioReceiver (OnAudioRecord,
// the record already parsed by the core), or as whole records
// (HandleAudioMessage). CoreAudioLink.h joins the engine to ConferenceCore.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/core/AudioReceiver.h"
#include "client/media/audio/AudioCoreLink.h"
#include "client/media/audio/CLoopbackCapture.h"
#include "client/media/audio/CMyWaveIn.h"
#include "client/media/audio/COpusAudio.h"
#include "client/media/audio/CPcmBuffer.h"
#include "client/media/audio/CTickPacer.h"
#include "client/media/audio/CWaveOut.h"
#include "sys/CondVar.h"
#include "sys/Mutex.h"
#include "sys/WorkerThread.h"

class CClientSettings;
namespace ui {
class MessageWindow;
}

// The audio settings as the engine uses them, with the values it takes
// where a setting is missing or out of range.
struct AudioSettings {
  int audioDelayMs = 60;  // missing or <= 0: 60 (one block)
  int bufferSize = 6;     // audioBufferSize below 1: 6
  int inputDevice = 0;
  int outputDevice = 0;
  // The server's names of the devices: when set, they choose the devices
  // rather than the numbers, which change as devices come and go.
  std::string inputDeviceServerName, outputDeviceServerName;
  bool aec = true;
  bool ns = true;
  bool agc = false;
  int inputMode = 0;  // ScreenAudioMode: 0 microphone, 1 computer sound, 2 both
  bool g726 = false;  // audioCodec "G726"
  int quality = 0;
  int encodeMode = 0;
  bool useIpCameraAudio = false;  // IsAudioOnvif
  std::string computerSoundSink;  // "" the default sink

  static AudioSettings From(const CClientSettings& settings);
  static int ValidDelay(int ms) { return ms > 0 ? ms : 60; }
  static int ValidBufferSize(int n) { return n >= 1 ? n : 6; }
};

class AudioEngine : public AudioReceiver {
 public:
  static constexpr const char* kMicKey = "mic";
  static constexpr const char* kScreenKey = "screen";
  static constexpr int kFrameBytes = CPcmBuffer::kFrameBytes;
  static constexpr int kFrameSamples = CPcmBuffer::kFrameSamples;
  static constexpr int kMaxQueuedDatagrams = 50;
  static constexpr int kMaxSpeakers = 3;
  static constexpr uint32_t kIdleMs = 5000;
  // The user's texts.
  static constexpr const char* kOutputFailed = "音频输出设备出错,请检查音频输出设备是否正常";
  static constexpr const char* kInputFailed = "音频输入设备出错,请检查音频输入设备是否正常";
  static constexpr const char* kMicrophoneWithdrawn = "已经设置了关闭麦克风权限";
  static constexpr const char* kSpeakingPrefix = "当前正在说话: ";

  // `window` may be null (nothing is posted); `settings` may be null (no
  // setting is written back). The clock paces the threads and stamps the
  // buffers.
  AudioEngine(AudioCoreLink& link, ui::MessageWindow* window, AudioSettings settings,
              CClientSettings* settingsFile = nullptr, TickClock& clock = TickClock::System());
  ~AudioEngine() override;
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // --- Start, restart and stop (the main window's thread).
  // The audio start: speakers, then the microphone (unless the microphone
  // right is withdrawn), sending on, the mixer and playback threads, and
  // the computer sound in input modes 1 and 2. Failures are posted as
  // system messages; the rest starts all the same.
  void StartDevices(bool microphoneRight = true);
  // Stops the microphone and the playback, frees the received buffers,
  // makes the encoders again and starts the devices again.
  void RestartAudioDevices();
  void StopAll();

  // --- The core.
  // One record of the audio connection (the core's audio receive thread).
  void HandleAudioMessage(const uint8_t* message, size_t length);
  // One sender's encoded block, parsed by the core: decoded into the
  // sender's buffer (a refused block plays as 60 ms of silence).
  void OnAudioRecord(int32_t senderUserId, const uint8_t* frame, size_t size, int32_t codingMode) override;
  // The number the server assigned (-1 before); the own voice's key.
  void SetOwnUserId(int id);
  int OwnUserId() const { return m_ownUserId; }
  void SetOwnUserName(const std::string& name);
  void SetSpeakerOn(bool on) { m_speakerOn = on; }
  void SetMicrophoneOn(bool on) {
    sys::MutexLock lock(m_nameLock);
    m_microphoneOn = on;
    m_microphoneUnheard = false;
  }
  bool MicrophoneOn() const { return m_microphoneOn; }
  void SetVoiceActivation(int on) { m_voiceActivation = on; }
  void SetSpeechRecognition(ISpeechRecognition* r, int source);
  double ReceivedBytes() const { return static_cast<double>(m_audioReceivedBytes.load()); }
  // The loudest recent speakers (user number texts, at most 6).
  std::vector<std::string> Speakers();

  // --- The settings dialog (window thread).
  COpusAudio& Opus() { return m_opusAudio; }
  CWaveOut* WaveOut() { return m_waveOut.get(); }
  CMyWaveIn* WaveIn() { return m_waveIn.get(); }
  int InputMode() const { return m_inputMode; }
  void SetInputMode(int mode) { m_inputMode = mode; }
  bool HasComputerSound();
  // Stops a running capture and starts a new one.
  void StartComputerSound();
  void StopComputerSound();
  int InputDevice() const { return m_inputDevice; }
  int OutputDevice() const { return m_outputDevice; }
  // The device by its number in a list of the devices and the name it has
  // there ("": the number alone). The list may change before the device
  // opens (devices come and go, and the numbers of those after them move):
  // the device of that name opens wherever it is then, and the settings
  // file's number follows it; a name no longer listed leaves the number.
  void SetInputDevice(int n, const std::string& name);
  void SetOutputDevice(int n, const std::string& name);
  // Where the device chosen as `number` and `name` is in `names`.
  static int ChosenPosition(const std::vector<std::string>& names, int number, const std::string& name);
  const std::string& InputDeviceName() const { return m_inputDeviceName; }
  const std::string& OutputDeviceName() const { return m_outputDeviceName; }
  bool Aec() const { return m_isAec; }
  void SetAecFlag(bool on) { m_isAec = on; }
  bool Ns() const { return m_isNs; }
  void SetNsFlag(bool on) { m_isNs = on; }
  bool Agc() const { return m_isAgc; }
  void SetAgcFlag(bool on) { m_isAgc = on; }
  bool G726() const { return m_isG726; }
  void SetG726(bool on) { m_isG726 = on; }
  int BufferSize() const { return m_audioBufferSize; }
  // A new size for buffers made from now on; the received buffers are
  // freed so that they are made again with it.
  void SetBufferSize(int n);
  void ClearReceivedStreams();
  std::atomic<bool> m_micTestActive{false};
  std::atomic<bool> m_speakerTestActive{false};

  // --- A network camera's sound (its receive thread pushes, the wave
  // input takes): 960-sample blocks at 16 kHz that replace the
  // microphone's while "使用摄像机的音频" is on and the camera's sound runs.
  // A few blocks are kept; older ones give way.
  void SetUseIpCameraAudio(bool on) { m_useIpCameraAudio = on; }
  void PushIpCameraAudio(const int16_t* block);
  bool TakeIpCameraAudio(int16_t* block);

  // --- The parts of the paths (the wave input, the threads, tests).
  bool UsesIpCameraAudio();
  void WriteMixerInput(const std::string& key, const uint8_t* block);
  // The own voice's buffer (under its number's key), once a number is known.
  void WriteOwnVoice(const uint8_t* block);
  // The send step of one own 60 ms frame: the local engine's gate, the
  // send-queue bound, echo processing, opus (music unless `mode` is 0),
  // the audio connection, and the local recording (once).
  void SendOwnFrame(const int16_t* frame, int mode);
  void SendMixedAudioFrame(const int16_t* frame);
  void MeasureCaptureLevel(const int16_t* frame);
  void PostPlaybackLevel(const int16_t* frame);
  void MixAudioStreams(int16_t* mix, int16_t* echoReference, int length, int maxSpeakers)
      REQUIRES(m_audioStreamLock);
  // One cycle of each thread (the threads call them once per period).
  void MixCycle();
  void PlaybackCycle();
  // A buffer of the received map (null when none), under the map's lock
  // for `use`.
  template <class F>
  void WithStream(const std::string& key, F use) {
    sys::MutexLock lock(m_audioStreamLock);
    auto it = m_audioStreams.find(key);
    use(it == m_audioStreams.end() ? nullptr : it->second.get());
  }
  size_t StreamCount();
  uint64_t SentFrames() const { return m_sentFrames; }
  uint64_t DroppedFrames() const { return m_droppedFrames; }
  int PlaybackCycles() const { return m_playbackCycles; }
  // Gives the echo canceller the played blocks heard by now (the
  // microphone's path, before it cleans a block).
  void FeedEchoReferences();

 private:
  void postSystemMessage(const std::string& text);
  void post(uint32_t id, intptr_t wParam);
  void startThreads();
  void stopPlaybackThread();
  void startPlaybackThread();
  void wakePlayback();
  // The playback thread's choice: true when a block is to be mixed now.
  bool playbackDue(uint32_t sinceLast);
  bool receivedBlockWaiting();
  void blockHanded(uint64_t tag, int64_t playsInUs, size_t cutBytes);
  void clearEchoReferences();
  void startOutput();
  void startInput(bool microphoneRight);
  void trackSpeakers() REQUIRES(m_audioStreamLock);
  CPcmBuffer& streamLocked(const std::string& key) REQUIRES(m_audioStreamLock);
  // The server's word that nobody (true) or somebody again (false)
  // listens to the own audio.
  void setMicrophoneUnheard(bool unheard);
  void decode(int32_t senderUserId, const uint8_t* frame, size_t size);

  AudioCoreLink& m_link;
  ui::MessageWindow* m_window;
  CClientSettings* m_settingsFile;
  TickClock& m_clock;

  // Settings (window thread writes; the audio threads read).
  const int m_audioDelay;
  std::atomic<int> m_audioBufferSize;
  std::atomic<int> m_inputMode;
  std::atomic<bool> m_isAec, m_isNs, m_isAgc, m_isG726, m_useIpCameraAudio;
  int m_inputDevice, m_outputDevice;
  const std::string m_inputServerName, m_outputServerName;
  std::string m_inputDeviceName, m_outputDeviceName;
  const std::string m_computerSoundSink;

  COpusAudio m_opusAudio;

  sys::Mutex m_audioStreamLock;  // m_audioStreams, m_ownAudioKey, the buffers' selection fields
  std::map<std::string, std::unique_ptr<CPcmBuffer>> m_audioStreams GUARDED_BY(m_audioStreamLock);
  std::string m_ownAudioKey GUARDED_BY(m_audioStreamLock);
  sys::Mutex m_cameraAudioLock;
  std::deque<std::array<int16_t, CPcmBuffer::kFrameSamples>> m_cameraAudio GUARDED_BY(m_cameraAudioLock);
  sys::Mutex m_mixerLock;  // m_mixerInputs
  std::map<std::string, std::unique_ptr<CPcmBuffer>> m_mixerInputs GUARDED_BY(m_mixerLock);

  std::atomic<int> m_ownUserId{-1};
  sys::Mutex m_nameLock;
  std::string m_ownUserName GUARDED_BY(m_nameLock);
  bool m_microphoneUnheard GUARDED_BY(m_nameLock) = false;  // the server turned the microphone off
  std::atomic<bool> m_speakerOn{true}, m_microphoneOn{true};
  std::atomic<int> m_voiceActivation{0};
  std::atomic<int> m_asrSource{1};
  std::atomic<ISpeechRecognition*> m_recognizer{nullptr};
  std::atomic<uint64_t> m_audioReceivedBytes{0};

  sys::Mutex m_speakerLock;  // m_speakers
  std::vector<std::string> m_speakers GUARDED_BY(m_speakerLock);
  std::atomic<int> m_speakerCycle{0};
  std::deque<std::vector<std::pair<std::string, float>>> m_speakerHistory;  // playback thread
  std::vector<uint8_t> m_mixScratch;                                        // playback thread

  std::atomic<int> m_playbackCycles{0};
  sys::Mutex m_wakeLock;  // m_wakeEvents
  sys::CondVar m_wake;
  uint64_t m_wakeEvents GUARDED_BY(m_wakeLock) = 0;
  // Played blocks for the echo canceller, oldest first: written to the
  // speakers (not yet handed over), or handed over and given to the
  // canceller from `heardAt` on.
  struct EchoReference {
    uint64_t tag = 0;
    bool handed = false;
    uint32_t heardAt = 0;
    int count = kFrameSamples;  // the samples heard, from the first
    std::array<int16_t, kFrameSamples> samples{};
  };
  static constexpr size_t kMaxEchoReferences = 32;
  // A reference goes to the canceller this much before it is heard, so
  // that it never comes after its echo (the server's latency is an
  // estimate; an echo may take no time).
  static constexpr int kEchoLeadMs = 30;
  sys::Mutex m_referenceLock;  // m_references
  std::deque<EchoReference> m_references GUARDED_BY(m_referenceLock);
  uint64_t m_nextTag = 1;  // playback thread
  std::atomic<uint64_t> m_sentFrames{0}, m_droppedFrames{0};

  std::unique_ptr<CWaveOut> m_waveOut;
  std::unique_ptr<CMyWaveIn> m_waveIn;
  sys::Mutex m_captureLock;  // m_capture
  std::unique_ptr<CLoopbackCapture> m_capture GUARDED_BY(m_captureLock);
  sys::WorkerThread m_mixThread, m_playbackThread;
};

#include "client/media/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "client/settings/CClientSettings.h"
#include "client/settings/WindowMessages.h"
#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "ui/MessageWindow.h"

AudioSettings AudioSettings::From(const CClientSettings& s) {
  AudioSettings a;
  a.audioDelayMs = ValidDelay(s.GetAudioDelay());
  a.bufferSize = ValidBufferSize(s.GetAudioBufferSize());
  a.inputDevice = s.GetAudioInputDeviceId();
  a.outputDevice = s.GetAudioOutputDeviceId();
  a.aec = s.GetIsAEC() != 0;
  a.ns = s.GetIsNS() != 0;
  a.agc = s.GetIsAGC() != 0;
  a.inputMode = std::clamp(s.GetScreenAudioMode(), 0, 2);
  a.g726 = s.GetAudioCodec() == "G726";
  a.quality = s.GetAudioQuality();
  a.encodeMode = s.GetAudioEncodeMode();
  a.useIpCameraAudio = s.GetIsAudioOnvif() != 0;
  return a;
}

AudioEngine::AudioEngine(AudioCoreLink& link, ui::MessageWindow* window, AudioSettings settings,
                         CClientSettings* settingsFile, TickClock& clock)
    : m_link(link),
      m_window(window),
      m_settingsFile(settingsFile),
      m_clock(clock),
      m_audioDelay(AudioSettings::ValidDelay(settings.audioDelayMs)),
      m_audioBufferSize(AudioSettings::ValidBufferSize(settings.bufferSize)),
      m_inputMode(std::clamp(settings.inputMode, 0, 2)),
      m_isAec(settings.aec),
      m_isNs(settings.ns),
      m_isAgc(settings.agc),
      m_isG726(settings.g726),
      m_useIpCameraAudio(settings.useIpCameraAudio),
      m_inputDevice(settings.inputDevice),
      m_outputDevice(settings.outputDevice),
      m_inputServerName(settings.inputDeviceServerName),
      m_outputServerName(settings.outputDeviceServerName),
      m_computerSoundSink(settings.computerSoundSink) {
  m_opusAudio.SetQuality(settings.quality);
  m_opusAudio.LoadEchobox();
  m_opusAudio.SetProcessing(settings.aec, settings.ns, settings.agc);
  m_opusAudio.SetEncodeMode(settings.encodeMode);
}

AudioEngine::~AudioEngine() { StopAll(); }

// ---------------------------------------------------------------------------
// Messages to the window: posted, never sent.

void AudioEngine::postSystemMessage(const std::string& text) {
  if (m_window) m_window->Post(wm::kSystemMessage, 0, 0, text);
}

void AudioEngine::post(uint32_t id, intptr_t wParam) {
  if (m_window) m_window->Post(id, wParam);
}

// ---------------------------------------------------------------------------
// Start, restart and stop.

int AudioEngine::ChosenPosition(const std::vector<std::string>& names, int number, const std::string& name) {
  if (name.empty()) return number;
  if (number >= 0 && static_cast<size_t>(number) < names.size() && names[static_cast<size_t>(number)] == name)
    return number;
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? number : static_cast<int>(it - names.begin());
}

void AudioEngine::startOutput() {
  if (!m_waveOut) {
    m_waveOut = std::make_unique<CWaveOut>();
    m_waveOut->SetHandlers(
        [this] { wakePlayback(); },
        [this](uint64_t tag, int64_t playsInUs, size_t cutBytes) { blockHanded(tag, playsInUs, cutBytes); });
  }
  m_waveOut->DeviceNames().clear();
  m_waveOut->EnumDevices();
  const int count = static_cast<int>(m_waveOut->DeviceNames().size());
  if (!m_outputServerName.empty()) m_outputDevice = m_waveOut->SetDeviceName(m_outputServerName);
  if (m_outputServerName.empty()) {
    const int at = ChosenPosition(m_waveOut->DeviceNames(), m_outputDevice, m_outputDeviceName);
    if (at != m_outputDevice && m_settingsFile) m_settingsFile->SetAudioOutputDeviceId(at);
    m_outputDevice = at;
  }
  if (m_outputDevice >= 0 && m_outputDevice < count)
    m_outputDeviceName = m_waveOut->DeviceNames()[m_outputDevice];
  if (m_outputServerName.empty()) m_waveOut->SetDevice(m_outputDevice);
  if (!m_waveOut->Start()) postSystemMessage(kOutputFailed);
}

void AudioEngine::startInput(bool microphoneRight) {
  if (!m_waveIn) m_waveIn = std::make_unique<CMyWaveIn>(*this);
  m_waveIn->DeviceNames().clear();
  m_waveIn->EnumDevices();
  const int count = static_cast<int>(m_waveIn->DeviceNames().size());
  if (!m_inputServerName.empty()) m_inputDevice = m_waveIn->SetDeviceName(m_inputServerName);
  if (m_inputServerName.empty()) {
    const int at = ChosenPosition(m_waveIn->DeviceNames(), m_inputDevice, m_inputDeviceName);
    if (at != m_inputDevice && m_settingsFile) m_settingsFile->SetAudioInputDeviceId(at);
    m_inputDevice = at;
  }
  // A number that names no device becomes the last device, kept.
  if (m_inputServerName.empty() && count > 0 && (m_inputDevice < 0 || m_inputDevice >= count)) {
    m_inputDevice = count - 1;
    if (m_settingsFile) m_settingsFile->SetAudioInputDeviceId(m_inputDevice);
  }
  if (m_inputDevice >= 0 && m_inputDevice < count) m_inputDeviceName = m_waveIn->DeviceNames()[m_inputDevice];
  if (m_inputServerName.empty()) m_waveIn->SetDevice(m_inputDevice);
  if (!microphoneRight) {
    postSystemMessage(kMicrophoneWithdrawn);
  } else if (!m_waveIn->Start()) {
    postSystemMessage(kInputFailed);
  }
  m_waveIn->SetSending(true);
}

void AudioEngine::StartDevices(bool microphoneRight) {
  startOutput();
  startInput(microphoneRight);
  startThreads();
  if (m_inputMode != 0 && !HasComputerSound()) StartComputerSound();
}

void AudioEngine::startThreads() {
  if (!m_mixThread.Running())
    m_mixThread.Start([this](sys::WorkerThread& self) {
      CTickPacer pacer(m_clock);
      while (!self.StopRequested()) {
        if (pacer.Wait(m_audioDelay)) continue;
        MixCycle();
      }
    });
  startPlaybackThread();
}

void AudioEngine::startPlaybackThread() {
  if (m_playbackThread.Running()) return;
  m_playbackThread.Start([this](sys::WorkerThread& self) {
    uint32_t last = m_clock.Now();
    uint64_t seen = 0;
    std::stop_callback wakeOnStop(self.Token(), [this] { wakePlayback(); });
    while (!self.StopRequested()) {
      {
        // The speakers ask every quarter block while they play; a period
        // bounds the wait when nothing wakes the thread.
        sys::MutexLock lock(m_wakeLock);
        m_wake.WaitFor(m_wakeLock, std::chrono::milliseconds(m_audioDelay / 4 + 1),
                       [&]() REQUIRES(m_wakeLock) { return m_wakeEvents != seen || self.StopRequested(); });
        seen = m_wakeEvents;
      }
      if (self.StopRequested()) break;
      const uint32_t now = m_clock.Now();
      if (!playbackDue(now - last)) continue;
      last = now;
      ++m_playbackCycles;
      PlaybackCycle();
    }
  });
}

void AudioEngine::stopPlaybackThread() { m_playbackThread.Stop(); }

void AudioEngine::wakePlayback() {
  {
    sys::MutexLock lock(m_wakeLock);
    ++m_wakeEvents;
  }
  m_wake.NotifyOne();
}

bool AudioEngine::receivedBlockWaiting() {
  sys::MutexLock lock(m_audioStreamLock);
  for (auto& [key, buffer] : m_audioStreams)
    if (buffer && (key != m_ownAudioKey || m_micTestActive) && buffer->Fill() >= kFrameBytes) return true;
  return false;
}

bool AudioEngine::playbackDue(uint32_t sinceLast) {
  const uint32_t period = static_cast<uint32_t>(m_audioDelay);
  CWaveOut* out = m_waveOut.get();
  if (!out || !out->IsOpen() || m_speakerTestActive) return sinceLast >= period;
  // Speakers that take nothing for three periods do not stop the mixing
  // (the pending bound drops what they do not take).
  if (sinceLast >= 3 * period) return true;
  if (!out->HasRoom()) return false;
  // A block arrived, or nothing did for half a period more than a period
  // (a packet a little late is waited for rather than mixed as silence).
  return receivedBlockWaiting() || sinceLast >= period + period / 2;
}

void AudioEngine::RestartAudioDevices() {
  if (m_waveIn) {
    m_waveIn->SetSending(false);
    m_waveIn->Stop();
  }
  stopPlaybackThread();
  if (m_waveOut) m_waveOut->Stop();
  ClearReceivedStreams();
  clearEchoReferences();
  m_opusAudio.ResetForMusic();
  m_opusAudio.SetQuality(m_opusAudio.GetQuality());
  startOutput();
  startInput(true);
  startPlaybackThread();
}

void AudioEngine::StopAll() {
  if (m_waveIn) m_waveIn->SetSending(false);
  m_mixThread.Stop();
  m_playbackThread.Stop();
  StopComputerSound();
  if (m_waveIn) m_waveIn->Stop();
  if (m_waveOut) m_waveOut->Stop();
  ClearReceivedStreams();
  clearEchoReferences();
  sys::MutexLock lock(m_mixerLock);
  m_mixerInputs.clear();
}

// ---------------------------------------------------------------------------
// Settings.

bool AudioEngine::HasComputerSound() {
  sys::MutexLock lock(m_captureLock);
  return m_capture != nullptr;
}

void AudioEngine::StartComputerSound() {
  StopComputerSound();
  auto capture = std::make_unique<CLoopbackCapture>(
      [this](const uint8_t* block) {
        if (m_inputMode != 0) WriteMixerInput(kScreenKey, block);
      },
      [this](const std::string& text) {
        if (m_window) m_window->Post(wm::kShowNoticeText, 0, 0, text);
        postSystemMessage(text);
      },
      m_computerSoundSink);
  // A capture that failed stays, ended, until it is stopped: the mode and
  // the pointer are left as they are.
  capture->Start();
  sys::MutexLock lock(m_captureLock);
  m_capture = std::move(capture);
}

void AudioEngine::StopComputerSound() {
  std::unique_ptr<CLoopbackCapture> capture;
  {
    sys::MutexLock lock(m_captureLock);
    capture.swap(m_capture);
  }
  if (capture) capture->Stop();
}

void AudioEngine::SetInputDevice(int n, const std::string& name) {
  m_inputDevice = n;
  m_inputDeviceName = name;
}

void AudioEngine::SetOutputDevice(int n, const std::string& name) {
  m_outputDevice = n;
  m_outputDeviceName = name;
}

void AudioEngine::SetBufferSize(int n) {
  m_audioBufferSize = AudioSettings::ValidBufferSize(n);
  ClearReceivedStreams();
}

void AudioEngine::ClearReceivedStreams() {
  sys::MutexLock lock(m_audioStreamLock);
  m_audioStreams.clear();
}

size_t AudioEngine::StreamCount() {
  sys::MutexLock lock(m_audioStreamLock);
  return m_audioStreams.size();
}

void AudioEngine::SetOwnUserId(int id) {
  sys::MutexLock lock(m_audioStreamLock);
  m_ownUserId = id;
  m_ownAudioKey = id == -1 ? std::string() : std::to_string(id);
}

void AudioEngine::SetOwnUserName(const std::string& name) {
  sys::MutexLock lock(m_nameLock);
  m_ownUserName = name;
}

void AudioEngine::SetSpeechRecognition(ISpeechRecognition* r, int source) {
  m_recognizer = r;
  m_asrSource = source;
  m_opusAudio.SetSpeechRecognition(r);
  m_opusAudio.SetSpeechSource(source);
}

std::vector<std::string> AudioEngine::Speakers() {
  sys::MutexLock lock(m_speakerLock);
  return m_speakers;
}

bool AudioEngine::UsesIpCameraAudio() { return m_useIpCameraAudio && m_link.IpCameraAudioRunning(); }

void AudioEngine::PushIpCameraAudio(const int16_t* block) {
  constexpr size_t kKept = 8;  // half a second
  sys::MutexLock lock(m_cameraAudioLock);
  if (m_cameraAudio.size() >= kKept) m_cameraAudio.pop_front();
  auto& kept = m_cameraAudio.emplace_back();
  std::copy(block, block + kept.size(), kept.begin());
}

bool AudioEngine::TakeIpCameraAudio(int16_t* block) {
  sys::MutexLock lock(m_cameraAudioLock);
  if (m_cameraAudio.empty()) return false;
  std::copy(m_cameraAudio.front().begin(), m_cameraAudio.front().end(), block);
  m_cameraAudio.pop_front();
  return true;
}

// ---------------------------------------------------------------------------
// Received audio.

CPcmBuffer& AudioEngine::streamLocked(const std::string& key) {
  auto& slot = m_audioStreams[key];
  if (!slot) slot = std::make_unique<CPcmBuffer>(m_audioBufferSize);
  return *slot;
}

void AudioEngine::HandleAudioMessage(const uint8_t* message, size_t length) {
  if (!message || length < 2) return;
  const uint8_t kind = message[1];
  if (kind == static_cast<uint8_t>(MediaKind::Audio)) m_audioReceivedBytes += length;
  if (kind == static_cast<uint8_t>(MediaKind::MicrophoneOffNamed)) {
    if (length >= 40) {
      const char* name = reinterpret_cast<const char*>(message + 8);
      bool own;
      {
        sys::MutexLock lock(m_nameLock);
        own = !m_ownUserName.empty() && std::string(name, ::strnlen(name, 30)) == m_ownUserName;
      }
      if (own) setMicrophoneUnheard(true);
    }
    return;
  }
  if (kind == static_cast<uint8_t>(MediaKind::MicrophoneOff)) {
    setMicrophoneUnheard(message[0] != MediaOp::Subscribe);  // op 1: somebody listens again
    return;
  }
  if (!m_speakerOn || message[0] != MediaOp::Data || kind != static_cast<uint8_t>(MediaKind::Audio)) return;
  AudioPacket head;
  std::span<const uint8_t> packet;
  if (!ParseAudio(message, length, head, packet)) return;  // too short or too long
  decode(head.userId, packet.data(), packet.size());
}

void AudioEngine::setMicrophoneUnheard(bool unheard) {
  // Only a microphone the server turned off is turned on again by it.
  sys::MutexLock lock(m_nameLock);
  if (unheard && m_microphoneOn) {
    m_microphoneOn = false;
    m_microphoneUnheard = true;
  } else if (!unheard && m_microphoneUnheard) {
    m_microphoneOn = true;
    m_microphoneUnheard = false;
  }
}

void AudioEngine::OnAudioRecord(int32_t senderUserId, const uint8_t* frame, size_t size, int32_t) {
  m_audioReceivedBytes += size + sizeof(AudioPacket);
  if (!m_speakerOn || !frame || size == 0 || size > kMaxAudioFrame) return;
  decode(senderUserId, frame, size);
}

void AudioEngine::decode(int32_t senderUserId, const uint8_t* frame, size_t size) {
  int16_t pcm[1024] = {};
  const std::string key = std::to_string(senderUserId);
  sys::MutexLock lock(m_audioStreamLock);
  CPcmBuffer& buffer = streamLocked(key);
  buffer.DecodeOpus(frame, static_cast<int>(size), pcm);
  // A refused packet plays as 60 ms of silence.
  buffer.Write(pcm, kFrameBytes);
  buffer.m_lastPacketTime = m_clock.Now();
  wakePlayback();
}

// ---------------------------------------------------------------------------
// Own audio.

void AudioEngine::WriteMixerInput(const std::string& key, const uint8_t* block) {
  sys::MutexLock lock(m_mixerLock);
  auto& slot = m_mixerInputs[key];
  if (!slot) slot = std::make_unique<CPcmBuffer>(m_audioBufferSize);
  slot->Write(block, kFrameBytes);
}

void AudioEngine::WriteOwnVoice(const uint8_t* block) {
  sys::MutexLock lock(m_audioStreamLock);
  if (m_ownUserId == -1 || m_ownAudioKey.empty()) return;
  streamLocked(m_ownAudioKey).Write(block, kFrameBytes);
}

void AudioEngine::SendOwnFrame(const int16_t* frame, int mode) {
  FeedEchoReferences();
  if (!m_link.HasLocalEngine()) return;
  if (m_link.AudioSendQueueCount() > kMaxQueuedDatagrams) {
    ++m_droppedFrames;  // neither sent nor recorded
    return;
  }
  try {
    // With the "G726" codec chosen the frame still goes out as opus (value
    // 0): every receiver decodes opus.
    int16_t processed[kFrameSamples];
    // The echo canceller goes on adapting while the microphone is off, so
    // that it is ready when the microphone comes on; the encoder's work
    // would be dropped unsent (a sender's largest cost of a frame).
    m_opusAudio.EchoCapture(frame, processed);
    uint8_t packet[COpusAudio::kMaxPacketBytes];
    const int length = m_link.MicrophoneOn() ? m_opusAudio.Encode(processed, packet, sizeof packet, mode) : 0;
    if (length > 0) {
      m_link.SendAudioData(packet, length, 0);
      ++m_sentFrames;
    }
  } catch (...) {
    // The recording below and the next frame go on.
  }
  if (m_link.LocalRecordingOpen()) m_link.RecordLocalAudio(frame);
}

void AudioEngine::SendMixedAudioFrame(const int16_t* frame) {
  WriteOwnVoice(reinterpret_cast<const uint8_t*>(frame));
  MeasureCaptureLevel(frame);
  SendOwnFrame(frame, m_inputMode);
}

void AudioEngine::MeasureCaptureLevel(const int16_t* frame) {
  int peak = 0;
  double sum = 0;
  for (int i = 0; i < kFrameSamples; ++i) {
    const int a = std::abs(static_cast<int>(frame[i]));
    peak = std::max(peak, a);
    sum += a;
  }
  post(wm::kMicrophoneLevel, peak);
  if (m_voiceActivation != 1) return;
  sys::MutexLock lock(m_audioStreamLock);
  if (m_ownAudioKey.empty()) return;
  auto it = m_audioStreams.find(m_ownAudioKey);
  if (it == m_audioStreams.end()) return;
  it->second->m_level = 0.6f * it->second->m_level + 0.24f * static_cast<float>(sum / kFrameSamples);
  it->second->m_lastPacketTime = m_clock.Now();
}

void AudioEngine::PostPlaybackLevel(const int16_t* frame) {
  int peak = -32768;
  for (int i = 0; i < kFrameSamples; ++i) peak = std::max(peak, static_cast<int>(frame[i]));
  post(wm::kSpeakerLevel, peak);
}

// ---------------------------------------------------------------------------
// The mixer thread.

void AudioEngine::MixCycle() {
  int16_t frame[kFrameSamples] = {};
  {
    sys::MutexLock lock(m_mixerLock);
    for (auto& [key, buffer] : m_mixerInputs) buffer->MixInto(frame, kFrameBytes, 1.0f);
  }
  if (std::any_of(frame, frame + kFrameSamples, [](int16_t s) { return s != 0; })) SendMixedAudioFrame(frame);
}

// ---------------------------------------------------------------------------
// The playback thread.

void AudioEngine::PlaybackCycle() {
  int16_t mix[kFrameSamples] = {}, echoReference[kFrameSamples] = {};
  {
    sys::MutexLock lock(m_audioStreamLock);
    if (m_micTestActive) {
      auto it = m_ownAudioKey.empty() ? m_audioStreams.end() : m_audioStreams.find(m_ownAudioKey);
      if (it != m_audioStreams.end()) it->second->MixInto(mix, kFrameBytes, 1.0f);
    } else {
      MixAudioStreams(mix, echoReference, kFrameBytes, kMaxSpeakers);
    }
  }
  const bool silent = std::all_of(mix, mix + kFrameSamples, [](int16_t s) { return s == 0; });
  if (!silent && !m_speakerTestActive && !m_waveOut) m_link.CountPlayedFrame(false);
  if (!silent && !m_speakerTestActive && m_waveOut) {
    // The reference waits for its block's hand-over to the sound server
    // (which may come inside the write).
    const uint64_t tag = m_nextTag++;
    if (m_isAec) {
      sys::MutexLock lock(m_referenceLock);
      if (m_references.size() >= kMaxEchoReferences) m_references.pop_front();
      EchoReference& r = m_references.emplace_back();
      r.tag = tag;
      std::copy(echoReference, echoReference + kFrameSamples, r.samples.begin());
    }
    // A block dropped by the speakers' bound was not played either.
    const uint64_t dropped = m_waveOut->Dropped();
    const bool played = m_waveOut->Write(reinterpret_cast<const uint8_t*>(mix), kFrameBytes, tag);
    m_link.CountPlayedFrame(played && m_waveOut->Dropped() == dropped);
  }
  PostPlaybackLevel(mix);
  {
    sys::MutexLock lock(m_audioStreamLock);
    auto it = m_ownAudioKey.empty() ? m_audioStreams.end() : m_audioStreams.find(m_ownAudioKey);
    if (it != m_audioStreams.end()) it->second->MixInto(mix, kFrameBytes, 1.0f);
  }
  ISpeechRecognition* recognizer = m_recognizer.load();
  if (m_asrSource == 0 && recognizer) recognizer->PushAudio(mix, kFrameSamples);
  m_link.RecordPlayedAudio(mix);
}

void AudioEngine::blockHanded(uint64_t tag, int64_t playsInUs, size_t cutBytes) {
  const uint32_t heardAt =
      m_clock.Now() + static_cast<uint32_t>(std::clamp<int64_t>(playsInUs / 1000 - kEchoLeadMs, 0, 2000));
  sys::MutexLock lock(m_referenceLock);
  // Blocks go over in order: one before this one not handed over yet was
  // dropped by the speakers' bound and is never heard.
  for (auto it = m_references.begin(); it != m_references.end();) {
    if (it->tag == tag) {
      // The canceller hears what the speakers play: the block less its
      // cut head.
      const size_t cut = std::min(cutBytes / 2, it->samples.size());
      std::copy(it->samples.begin() + static_cast<std::ptrdiff_t>(cut), it->samples.end(),
                it->samples.begin());
      it->count = static_cast<int>(it->samples.size() - cut);
      it->handed = true;
      it->heardAt = heardAt;
      return;
    }
    it = (!it->handed && it->tag < tag) ? m_references.erase(it) : std::next(it);
  }
}

void AudioEngine::clearEchoReferences() {
  sys::MutexLock lock(m_referenceLock);
  m_references.clear();
}

void AudioEngine::FeedEchoReferences() {
  std::deque<EchoReference> heard;
  {
    const uint32_t now = m_clock.Now();
    sys::MutexLock lock(m_referenceLock);
    while (!m_references.empty() && m_references.front().handed &&
           static_cast<int32_t>(now - m_references.front().heardAt) >= 0) {
      heard.push_back(m_references.front());
      m_references.pop_front();
    }
  }
  for (const EchoReference& r : heard) m_opusAudio.EchoPlayback(r.samples.data(), r.count);
}

void AudioEngine::MixAudioStreams(int16_t* mix, int16_t* echoReference, int length, int maxSpeakers) {
  length &= ~1;
  if (length <= 0) return;
  std::memset(mix, 0, static_cast<size_t>(length));
  std::memset(echoReference, 0, static_cast<size_t>(length));
  if (m_mixScratch.size() < static_cast<size_t>(length)) m_mixScratch.resize(static_cast<size_t>(length));
  const uint32_t now = m_clock.Now();

  std::vector<CPcmBuffer*> candidates;
  candidates.reserve(m_audioStreams.size());
  for (auto& [key, buffer] : m_audioStreams) {
    if (key == m_ownAudioKey || !buffer) continue;
    if (now - buffer->m_lastPacketTime > kIdleMs) {
      buffer->m_speaking = 0;
      buffer->m_fade = 0;
      continue;
    }
    candidates.push_back(buffer.get());
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const CPcmBuffer* a, const CPcmBuffer* b) { return a->m_level > b->m_level; });
  int slots = 0;
  for (CPcmBuffer* c : candidates) {
    if (slots < maxSpeakers) {
      if (!c->m_speaking) {
        c->m_speaking = 1;
        c->m_releaseCount = 5;
      }
      ++slots;
    } else if (c->m_speaking) {
      if (c->m_releaseCount > 0)
        --c->m_releaseCount;
      else
        c->m_speaking = 0;
    }
  }

  auto* scratch = reinterpret_cast<int16_t*>(m_mixScratch.data());
  const int samples = (length + 1) / 2;
  for (auto& [key, buffer] : m_audioStreams) {
    if (key == m_ownAudioKey || !buffer) continue;
    CPcmBuffer& b = *buffer;
    b.m_fade = b.m_speaking ? std::min(1.0f, b.m_fade + 0.2f) : std::max(0.0f, b.m_fade - 0.2f);
    float gain = b.m_fade * b.m_volume;
    if (gain < 0.005f) gain = 0;
    std::memset(scratch, 0, static_cast<size_t>(length));
    b.Read(scratch, length);  // every buffer is read, heard or not
    b.DrainAhead(length);
    if (gain <= 0.001f) continue;
    for (int i = 0; i < samples; ++i) {
      const float s = static_cast<float>(scratch[i]) * gain;
      mix[i] = CPcmBuffer::SoftClip(s + static_cast<float>(mix[i]));
      const float e = std::clamp(s + static_cast<float>(echoReference[i]), -32768.0f, 32767.0f);
      echoReference[i] = static_cast<int16_t>(e);
    }
  }
  if (m_voiceActivation) trackSpeakers();
}

void AudioEngine::trackSpeakers() {
  if (++m_speakerCycle <= 15) return;
  m_speakerCycle = 0;
  std::vector<std::pair<std::string, float>> speaking;  // name, level
  std::vector<std::pair<std::string, float>> cycle;     // user number text, level
  for (auto& [key, buffer] : m_audioStreams) {
    if (!buffer) continue;
    const bool own = key == m_ownAudioKey;
    const bool speaks = own ? (m_microphoneOn && buffer->m_level > 80)
                            : (buffer->m_speaking && buffer->m_fade > 0 && buffer->m_level > 50);
    if (!speaks) continue;
    std::string name;
    char* end = nullptr;
    const long id = std::strtol(key.c_str(), &end, 10);
    if (!end || *end != 0 || !m_link.FindUserNameById(static_cast<int>(id), name))
      name = own ? "我" : "未知用户";
    speaking.emplace_back(name, buffer->m_level);
    cycle.emplace_back(key, buffer->m_level);
  }
  std::stable_sort(speaking.begin(), speaking.end(), [](auto& a, auto& b) { return a.second > b.second; });
  std::string text;
  if (!speaking.empty()) {
    text = kSpeakingPrefix;
    for (size_t i = 0; i < speaking.size() && i < 3; ++i) text += speaking[i].first + "  ";
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  if (m_window) m_window->Post(wm::kSpeakingText, 0, 0, text);

  m_speakerHistory.push_back(std::move(cycle));
  if (m_speakerHistory.size() > 10) m_speakerHistory.pop_front();
  std::unordered_map<std::string, std::pair<int, double>> totals;
  for (const auto& list : m_speakerHistory)
    for (const auto& [key, level] : list) {
      auto& t = totals[key];
      ++t.first;
      t.second += level;
    }
  std::vector<std::pair<std::string, double>> averages;
  for (const auto& [key, t] : totals) averages.emplace_back(key, t.second / t.first);
  std::sort(averages.begin(), averages.end(),
            [](auto& a, auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
  if (averages.size() > 6) averages.resize(6);
  std::vector<std::string> speakers;
  for (const auto& a : averages) speakers.push_back(a.first);
  sys::MutexLock lock(m_speakerLock);
  m_speakers.swap(speakers);
}

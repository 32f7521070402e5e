// Fakes for the audio engine's tests: the core's side of the engine (what
// was sent, the send-queue count, the local engine's gate and recordings,
// names) and a clock that moves only when slept on or set.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "client/media/audio/AudioCoreLink.h"
#include "client/media/audio/CTickPacer.h"

namespace audiotest {

class FakeLink : public AudioCoreLink {
 public:
  void SendAudioData(const uint8_t* payload, int length, int value) override {
    std::lock_guard lock(m_lock);
    sent.emplace_back(payload, payload + length);
    values.push_back(value);
  }
  int AudioSendQueueCount() override { return queue; }
  bool HasLocalEngine() override { return localEngine; }
  bool MicrophoneOn() override { return microphoneOn; }
  bool LocalRecordingOpen() override { return recording; }
  void RecordLocalAudio(const int16_t*) override {
    std::lock_guard lock(m_lock);
    ++recorded;
  }
  void RecordPlayedAudio(const int16_t*) override {
    std::lock_guard lock(m_lock);
    ++played;
  }
  void CountPlayedFrame(bool ok) override { ++(ok ? playedFrames : failedFrames); }
  bool FindUserNameById(int id, std::string& name) override {
    auto it = names.find(id);
    if (it == names.end()) return false;
    name = it->second;
    return true;
  }
  bool IpCameraAudioRunning() override { return ipCameraAudio; }

  size_t SentCount() {
    std::lock_guard lock(m_lock);
    return sent.size();
  }

  std::mutex m_lock;
  std::vector<std::vector<uint8_t>> sent;
  std::vector<int> values;
  int queue = 0;
  bool localEngine = true;
  bool microphoneOn = true;
  bool recording = false;
  int recorded = 0;
  int played = 0;
  std::atomic<int> playedFrames{0}, failedFrames{0};  // the receive statistics' counts
  std::map<int, std::string> names;
  bool ipCameraAudio = false;
};

class FakeClock : public TickClock {
 public:
  uint32_t Now() override { return now; }
  void Sleep(uint32_t ms) override {
    slept.push_back(ms);
    now += ms;
  }
  uint32_t now = 1000;
  std::vector<uint32_t> slept;
};

}  // namespace audiotest

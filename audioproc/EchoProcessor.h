// The processor behind the `Echobox` exports: one webrtc AudioProcessing
// module with the settings the exports switch. The module of this build has
// no configuration object of its own, so the settings live here, under the
// same lock that serialises every call into the module; a change is applied
// by calling the module's component setters.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace webrtc {
class AudioProcessing;
}

namespace echobox {

struct EchoSettings {
  bool highPass = true;
  bool echoCancel = true;
  bool noiseSuppress = true;
  unsigned noiseLevel = 1;  // 0 low, 1 moderate, 2 high, 3 very high
  bool gainControl = false;
  bool operator==(const EchoSettings&) const = default;
};

class EchoProcessor {
 public:
  static constexpr int kSampleRateHz = 16000;
  static constexpr int kFrameSamples = 160;
  // Delay reported to the echo canceller before every capture frame: about
  // one playback block of the client. The canceller also estimates the delay
  // itself, so this is a starting point, not a promise.
  static constexpr int kStreamDelayMs = 60;

  // kCreate makes the module and applies the default settings; when that
  // fails, or with kNone, there is no module and every frame passes through
  // unchanged.
  enum class Module { kCreate, kNone };
  explicit EchoProcessor(Module module = Module::kCreate);
  ~EchoProcessor();
  EchoProcessor(const EchoProcessor&) = delete;
  EchoProcessor& operator=(const EchoProcessor&) = delete;

  // One near-end frame. `out` always receives kFrameSamples samples: the
  // processed frame, or a copy of `in` when there is no module or the module
  // refused the frame. Returns true when the frame was processed.
  bool Capture(const int16_t* in, int16_t* out);
  // One far-end frame as reference for the echo canceller.
  bool Playback(const int16_t* in);

  void SetEchoCancel(bool on);
  void SetNoiseSuppress(bool on, unsigned level);
  void SetGainControl(bool on);
  void SetAll(bool aec, bool ns, unsigned level, bool agc);

  bool HasModule() const { return m_module != nullptr; }
  EchoSettings Settings() const;
  // False when the last settings change was refused by the module.
  bool SettingsApplied() const;

 private:
  bool applyLocked();  // m_lock held

  std::unique_ptr<webrtc::AudioProcessing> m_module;
  mutable std::mutex m_lock;  // guards m_module's calls, m_settings, m_applied
  EchoSettings m_settings;
  bool m_applied = false;
};

}  // namespace echobox

#include "audioproc/EchoProcessor.h"

#include <webrtc/common.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>

#include "audioproc/SampleConvert.h"

namespace echobox {

namespace {

using webrtc::AudioProcessing;

const webrtc::StreamConfig& FrameConfig() {
  static const webrtc::StreamConfig config(EchoProcessor::kSampleRateHz, 1, false);
  return config;
}

void CopyFrame(const int16_t* in, int16_t* out) {
  if (in != out) std::copy(in, in + EchoProcessor::kFrameSamples, out);
}

// The module as this library uses it: no analog gain manager, a delay-agnostic
// and extended echo filter; null on failure.
std::unique_ptr<AudioProcessing> CreateModule() {
  webrtc::Config config;
  // The experimental gain control is on by default in this module and would
  // steer an analog microphone level that nobody feeds back.
  config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
  // The client cannot measure the true playback-to-capture delay.
  config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
  config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
  std::unique_ptr<AudioProcessing> module(AudioProcessing::Create(config));
  if (!module) return nullptr;
  webrtc::ProcessingConfig geometry = {{FrameConfig(), FrameConfig(), FrameConfig(), FrameConfig()}};
  if (module->Initialize(geometry) != AudioProcessing::kNoError) return nullptr;
  return module;
}

}  // namespace

EchoProcessor::EchoProcessor(Module module) : m_module(module == Module::kCreate ? CreateModule() : nullptr) {
  std::lock_guard<std::mutex> lock(m_lock);
  applyLocked();
}

EchoProcessor::~EchoProcessor() = default;

bool EchoProcessor::applyLocked() {
  m_applied = false;
  if (!m_module) return false;
  const EchoSettings& s = m_settings;
  bool ok = m_module->high_pass_filter()->Enable(s.highPass) == AudioProcessing::kNoError;
  // Mobile echo control excludes the full canceller; keep it off.
  ok &= m_module->echo_control_mobile()->Enable(false) == AudioProcessing::kNoError;
  ok &= m_module->echo_cancellation()->enable_drift_compensation(false) == AudioProcessing::kNoError;
  ok &= m_module->echo_cancellation()->set_suppression_level(
            webrtc::EchoCancellation::kModerateSuppression) == AudioProcessing::kNoError;
  ok &= m_module->echo_cancellation()->Enable(s.echoCancel) == AudioProcessing::kNoError;
  ok &= m_module->noise_suppression()->set_level(
            static_cast<webrtc::NoiseSuppression::Level>(s.noiseLevel)) == AudioProcessing::kNoError;
  ok &= m_module->noise_suppression()->Enable(s.noiseSuppress) == AudioProcessing::kNoError;
  // The nearest this module has to the second-generation gain controller:
  // adaptive digital gain with the limiter, at the module's usual targets.
  webrtc::GainControl* agc = m_module->gain_control();
  ok &= agc->set_mode(webrtc::GainControl::kAdaptiveDigital) == AudioProcessing::kNoError;
  ok &= agc->set_target_level_dbfs(3) == AudioProcessing::kNoError;
  ok &= agc->set_compression_gain_db(9) == AudioProcessing::kNoError;
  ok &= agc->enable_limiter(true) == AudioProcessing::kNoError;
  ok &= agc->Enable(s.gainControl) == AudioProcessing::kNoError;
  m_applied = ok;
  return ok;
}

bool EchoProcessor::Capture(const int16_t* in, int16_t* out) {
  float samples[kFrameSamples];
  ToFloat(in, samples, kFrameSamples);
  float* channel = samples;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_module) {
      CopyFrame(in, out);
      return false;
    }
    // Without a delay for this very frame the module refuses it and passes
    // it through untouched, with every stage skipped.
    const int delayResult = m_module->set_stream_delay_ms(kStreamDelayMs);
    if (delayResult != AudioProcessing::kNoError &&
        delayResult != AudioProcessing::kBadStreamParameterWarning) {
      CopyFrame(in, out);
      return false;
    }
    if (m_module->ProcessStream(&channel, FrameConfig(), FrameConfig(), &channel) !=
        AudioProcessing::kNoError) {
      CopyFrame(in, out);
      return false;
    }
  }
  ToSamples(samples, out, kFrameSamples);
  return true;
}

bool EchoProcessor::Playback(const int16_t* in) {
  float samples[kFrameSamples];
  ToFloat(in, samples, kFrameSamples);
  float* channel = samples;
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_module) return false;
  return m_module->ProcessReverseStream(&channel, FrameConfig(), FrameConfig(), &channel) ==
         AudioProcessing::kNoError;
}

void EchoProcessor::SetEchoCancel(bool on) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_settings.echoCancel = on;
  applyLocked();
}

void EchoProcessor::SetNoiseSuppress(bool on, unsigned level) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_settings.noiseSuppress = on;
  if (level <= 3) m_settings.noiseLevel = level;
  applyLocked();
}

void EchoProcessor::SetGainControl(bool on) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_settings.gainControl = on;
  applyLocked();
}

void EchoProcessor::SetAll(bool aec, bool ns, unsigned level, bool agc) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_settings.echoCancel = aec;
  m_settings.noiseSuppress = ns;
  if (level <= 3) m_settings.noiseLevel = level;
  m_settings.gainControl = agc;
  applyLocked();
}

EchoSettings EchoProcessor::Settings() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_settings;
}

bool EchoProcessor::SettingsApplied() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_applied;
}

}  // namespace echobox

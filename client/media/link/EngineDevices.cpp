#include "client/media/link/EngineDevices.h"

#include "capture/CaptureDevices.h"
#include "client/media/audio/AudioEngine.h"
#include "client/media/audio/CWaveIn.h"
#include "client/media/audio/CWaveOut.h"
#include "client/settings/CClientSettings.h"

std::vector<std::string> EngineDevices::AudioInputs() {
  CWaveIn in;
  in.EnumDevices();
  return in.DeviceNames();
}

std::vector<std::string> EngineDevices::AudioOutputs() {
  CWaveOut out;
  out.EnumDevices();
  return out.DeviceNames();
}

std::vector<std::string> EngineDevices::Cameras() {
  std::vector<std::string> names;
  for (const auto& d : capture::ListDevices()) names.push_back(d.name);
  return names;
}

int EngineDevices::CaptureWidth() { return m_settings.GetImageWidth(); }

bool EngineDevices::RestartAudio() {
  m_engine.SetInputDevice(m_settings.GetAudioInputDeviceId(), {});
  m_engine.SetOutputDevice(m_settings.GetAudioOutputDeviceId(), {});
  m_engine.SetBufferSize(AudioSettings::ValidBufferSize(m_settings.GetAudioBufferSize()));
  m_engine.SetNsFlag(m_settings.GetIsNS() != 0);
  m_engine.SetG726(m_settings.GetAudioCodec() == "G726");
  m_engine.Opus().SetQuality(m_settings.GetAudioQuality());
  m_engine.RestartAudioDevices();
  return m_engine.WaveIn() && m_engine.WaveIn()->IsOpen() && m_engine.WaveOut() &&
         m_engine.WaveOut()->IsOpen();
}

void EngineDevices::StopMicrophone() {
  if (CMyWaveIn* in = m_engine.WaveIn()) {
    in->SetSending(false);
    in->Stop();
  }
}

void EngineDevices::SetSpeakerTracking(bool on) { m_engine.SetVoiceActivation(on ? 1 : 0); }

std::vector<std::string> EngineDevices::SteadySpeakers() { return m_engine.Speakers(); }
